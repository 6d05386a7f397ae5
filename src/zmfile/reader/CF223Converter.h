// Turns the tree of an older file (root of type 25: a component hierarchy,
// time contexts with their component instances and links, buffer nodes in a
// branch of their own) into the current shape: a type-6 root holding the
// settings node, one flat component list and the buffer nodes. Also converts
// between a font node and the in-memory font file record.
//
// One converter serves one conversion. Every component it makes stays owned
// by the converter until the new tree takes it, so a component dropped part
// way through is never freed while the conversion still refers to it.
#pragma once

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/errors/ZVException.h"
#include "zmfile/cf/CFNode.h"
#include "zmfile/payloads/CFFontBufferNode.h"
#include "zmfile/payloads/FontFileData.h"

// Raised when the older tree is not of the shape the converter reads: a node
// of an unexpected type, or a required property or child node that is absent.
class CF223ConverterException : public CZevroException {
public:
    const char16_t* GetText() const override { return u"CF223ConverterException"; }
};

class CF223Converter {
public:
    CF223Converter();
    CF223Converter(const CF223Converter&) = delete;
    CF223Converter& operator=(const CF223Converter&) = delete;
    ~CF223Converter();

    // The new root (type 6), owned by the caller. The buffer nodes move out
    // of the old tree into the new one; the rest of the old tree stays as it
    // was, for the caller to delete. Raises CF223ConverterException for a
    // root not of type 25 or a tree of another shape, CCanonicalException for
    // a property of the wrong kind; nothing is returned then.
    std::unique_ptr<CCFNode> Convert(CCFNode& oldRoot);

    static std::unique_ptr<CFontFileData> NodeToObject(const CCFFontBufferNode& node);
    static std::unique_ptr<CCFFontBufferNode> ObjectToNode(const CFontFileData& font);

private:
    void ConvertHierarchy(CCFNode& hierarchy);
    void ConvertHierarchyComponents(CCFNode& topComponent);
    void ConvertTimeContext(CCFNode& timeContext);
    void ConvertInstance(CCFNode& instance, const CGUID& contextId);
    void ConvertLink(CCFNode& link);
    void TakeOverBuffers(CCFNode& buffers);

    CGUID Remap(const CGUID& id) const;
    CCFNode* FindComponent(const CGUID& id) const;
    CCFNode& MakeComponent(const CGUID& id);
    CCFNode& FindOrMakeContextComponent(const CGUID& id, bool withTimeContainer);
    void ForgetComponent(const CGUID& id);
    // Hands the component from the converter's keeping to the new tree.
    std::unique_ptr<CCFNode> Release(CCFNode* component);
    void Reset();

    std::map<CGUID, CCFNode*, CFGuidLess> m_ComponentsById;
    std::map<CGUID, CGUID, CFGuidLess> m_IdRemap;
    std::vector<CCFNode*> m_HierarchyComponents;
    std::vector<CCFNode*> m_ContextComponents;
    std::vector<std::unique_ptr<CCFNode>> m_BufferNodes;
    // Every component made so far, placed in the new tree or not.
    std::unordered_map<const CCFNode*, std::unique_ptr<CCFNode>> m_MadeComponents;
};
