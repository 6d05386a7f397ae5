// Model components to and from the canonical form's model-buffer node: a
// procedural primitive travels as its kind word and two generator words, any
// other mesh as arrays of positions, normals, texture coordinates, faces and
// subsets.
//
// Mesh arrays come from files: they are checked whole before anything is
// built, and a face index outside the positions, a subset reaching past the
// faces or short normal or texture arrays raise Zevro::CCanonicalException.
#pragma once

#include <cstdint>
#include <memory>

class CCFModelBufferNode;
class CModel;
class IActivationHost;

class CModelTrans {
public:
    // By the node's mode (an empty node raises Zevro::CCanonicalException);
    // the new model's buffer has its content id computed.
    static std::unique_ptr<CModel> CFToModel(const CCFModelBufferNode& node, IActivationHost* host);
    // The primitive of the node's kind word, generated with (word 1, 0, word 2).
    // A kind without a generator raises 0x80004005.
    static std::unique_ptr<CModel> CFCompressedToModel(const CCFModelBufferNode& node, IActivationHost* host);
    // One vertex per position (normals and texture coordinates by the same
    // index when the node has them); faces give their position indices whole,
    // and the buffer pages them.
    static std::unique_ptr<CModel> CFArraysToModel(const CCFModelBufferNode& node, IActivationHost* host);

    // A primitive as its kind and words, anything else as arrays; the buffer
    // computes its content id. A model without a buffer raises 0x80004005, a
    // primitive without its generator words 0xFFFFFFFF.
    static std::unique_ptr<CCFModelBufferNode> ModelBufferToCF(const CModel& model);
    // Subsets as (first triangle, triangle count), every vertex, and every
    // triangle's three indices in all three index groups of its face.
    static void ModelArraysToCF(const CModel& model, CCFModelBufferNode& node);

    // The uninitialised primitive component for a kind word; a kind without a
    // generator raises 0x80004005.
    static std::unique_ptr<CModel> NewPrimitive(int32_t kind);
};
