// Writes a canonical-form tree as the body of a media file: each node as a
// counted container (buffer nodes under their kind's tag, 2511 or 2525 for
// fonts, every other type under its registry tag) holding its properties in
// ascending id order, then a buffer node's payload written by its kind's
// writer (BufferKinds.h), then its behaviour parameters, then its children.
//
// A property is written in the value kind of its tag: a value of another type
// is converted to it first (directly or through its text form), since the
// reader goes by the tag. A value that does not convert raises
// CCanonicalException, and a property whose tag holds
// no value (a payload, a container) raises CZVExceptionClass. Tags the reader
// does not know take the value in its own layout; the reader passes over them.
//
// The tree is walked with an explicit stack, so any depth is written.
#pragma once

#include "zmfile/cf/CFNode.h"

class CTagRegistry;
class ZMFileWriter;

class CFWriter {
public:
    // Neither is owned.
    CFWriter(ZMFileWriter& writer, const CTagRegistry& tags) : m_Writer(writer), m_Tags(tags) {}

    // Writes the node and its whole subtree. Errors raise CZVExceptionClass
    // (generic failure) for a node type or property id without a tag, or a
    // node of a buffer type that is not of its kind's class.
    void WriteNode(const CCFNode& node);

private:
    // The container's start, the properties, the payload and the records.
    void WriteHead(const CCFNode& node);
    void WriteProperty(int32_t id, const CCFValueHolder& value);

    ZMFileWriter& m_Writer;
    const CTagRegistry& m_Tags;
};

class CFWriterVisitor {
public:
    // Neither is owned.
    CFWriterVisitor(ZMFileWriter* writer, const CTagRegistry* tags) : m_Writer(writer), m_Tags(tags) {}
    virtual ~CFWriterVisitor() = default;

    // The header, then the tree from the root. The caller finishes the stream.
    virtual void Visit(const CCFNode& root);

private:
    ZMFileWriter* m_Writer;
    const CTagRegistry* m_Tags;
};
