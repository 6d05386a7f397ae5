// An element of the canonical-form tree: a node type code, typed values keyed
// by canonical-form property id (kept in ascending id order), behaviour
// parameter records, and the child nodes it owns.
//
// Everything a node holds is owned singly by it: setting a property stores a
// clone of the caller's value and the caller keeps its holder, unless the
// holder is handed over (moved in). Properties are kept flat, sorted by id:
// a node holds a few dozen at most, and a flat array costs far less memory
// and time than a tree of map nodes. Accessors by
// index or by an id that is not there raise CCanonicalException; the remove
// operations do nothing for an absent element.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zmfile/cf/CFBehaviorRecords.h"
#include "zmfile/cf/CFCompactArray.h"
#include "zmfile/cf/CFValueHolder.h"

// Node type codes of the tree.
enum ECFNodeType : int32_t {
    kCFNodePresentationSettings = 1,
    kCFNodeComponent = 2,
    kCFNodeComponentList = 3,
    kCFNodeSharedBuffer = 4,
    kCFNodePresentation = 6,
    kCFNodeTimeContexts = 8,
    kCFNodeModelBuffer = 9,
    kCFNodeImageBuffer = 10,
    kCFNodeAnimationBuffer = 11,
    kCFNodeScriptBuffer = 12,
    kCFNodeSoundBuffer = 13,
    kCFNodeTimeContext = 14,
    kCFNodeTextBuffer = 15,
    kCFNodeList = 16,
    kCFNodeSlideData = 18,
    kCFNodeTimeContextEntry = 19,
    kCFNodePlacement = 20,
    kCFNodeSlideEntry = 21,
    kCFNodeFontBuffer = 23,
    kCFNodeSkipped = 24,
    kCFNodeOlderRoot = 25,
};

// Canonical-form property ids that the tree's own code refers to.
constexpr int32_t kCFPropParentId = 1;
constexpr int32_t kCFPropId = 2;
constexpr int32_t kCFPropSourceId = 3;
constexpr int32_t kCFPropBufferId = 4;
constexpr int32_t kCFPropVersion = 11;
constexpr int32_t kCFPropClassCode = 149;
constexpr int32_t kCFPropPayload = 151;

class CCFNode {
public:
    explicit CCFNode(int32_t type) : m_Type(type) {}
    // Copies the type, the parent pointer, the properties and the records;
    // the copy starts without children.
    CCFNode(const CCFNode& other);
    // CopyFrom: the type and the children stay as they are.
    CCFNode& operator=(const CCFNode& other);
    virtual ~CCFNode();

    virtual int32_t GetType() const { return m_Type; }

    // Children. Adding takes ownership and makes this node the child's parent.
    virtual void AddChild(std::unique_ptr<CCFNode> child);
    // position 0..count; count appends. Raises outside that range.
    virtual void InsertChild(std::unique_ptr<CCFNode> child, int32_t position);
    // Hand the child's ownership to the caller; its parent pointer stays.
    [[nodiscard]] virtual std::unique_ptr<CCFNode> TakeFirstChild();
    [[nodiscard]] virtual std::unique_ptr<CCFNode> DetachChild(const CCFNode* child);
    // Hands over every child at once, in order (parent pointers stay), so a
    // node with many children can pass them on in linear time.
    [[nodiscard]] std::vector<std::unique_ptr<CCFNode>> TakeChildren() { return m_Children.TakeAll(); }
    virtual void DeleteChild(const CCFNode* child);
    virtual int32_t GetChildCount() const { return static_cast<int32_t>(m_Children.size()); }
    virtual CCFNode* GetChild(int32_t index);
    const CCFNode* GetChild(int32_t index) const { return const_cast<CCFNode*>(this)->GetChild(index); }
    virtual void SetParent(CCFNode* parent) { m_Parent = parent; }
    virtual CCFNode* GetParent() const { return m_Parent; }

    // Properties. An entry may hold an empty holder.
    virtual void SetProperty(int32_t id, const CCFValueHolder& value);
    // The same, taking the caller's value instead of a clone of it.
    void SetProperty(int32_t id, CCFValueHolder&& value);
    // Like SetProperty, but only for an id already present.
    virtual void ReplaceProperty(int32_t id, const CCFValueHolder& value);
    virtual void RemoveProperty(int32_t id);
    virtual int32_t GetPropertyCount() const { return static_cast<int32_t>(m_Properties.size()); }
    // The index-th entry in ascending id order, and its id.
    virtual CCFValueHolder& GetPropertyAt(int32_t index, int32_t& id);
    const CCFValueHolder& GetPropertyAt(int32_t index, int32_t& id) const
    {
        return const_cast<CCFNode*>(this)->GetPropertyAt(index, id);
    }
    // Calls visit(id, value) for every entry in ascending id order.
    template <class Visit>
    void ForEachProperty(Visit&& visit) const
    {
        for (const CProperty& property : m_Properties)
            visit(property.id, property.value);
    }
    // A clone of the value in out; false (out untouched) when absent.
    virtual bool GetProperty(int32_t id, CCFValueHolder& out) const;
    virtual CCFValueHolder& GetPropertyRef(int32_t id);
    const CCFValueHolder& GetPropertyRef(int32_t id) const { return const_cast<CCFNode*>(this)->GetPropertyRef(id); }
    bool HasProperty(int32_t id) const { return Find(id) != nullptr; }

    // Behaviour parameter records, in the order they were added.
    virtual void AddParamRecord(const CCFParamRecord& record);
    // The same, taking the caller's record instead of a copy of it.
    void AddParamRecord(CCFParamRecord&& record);
    virtual void RemoveParamRecord(const CCFParamRecord* record);
    virtual int32_t GetParamRecordCount() const { return static_cast<int32_t>(m_Params.size()); }
    virtual CCFParamRecord* GetParamRecord(int32_t index);
    const CCFParamRecord* GetParamRecord(int32_t index) const
    {
        return const_cast<CCFNode*>(this)->GetParamRecord(index);
    }
    // The first record whose name equals the given one, or null.
    virtual CCFParamRecord* FindParamRecord(const CCFWideString& name);
    const CCFParamRecord* FindParamRecord(const CCFWideString& name) const
    {
        return const_cast<CCFNode*>(this)->FindParamRecord(name);
    }

    // Replaces the properties and the records by copies of other's.
    virtual void CopyFrom(const CCFNode& other);

    // Gives back the room kept for properties, records and children yet to
    // come: for a node that is complete, such as one just read.
    void ShrinkToFit();
    // Makes room for that many properties at once.
    void ReserveProperties(size_t count) { m_Properties.reserve(count); }

private:
    // The id sits in the holder's padding: a tree holds millions of these.
    struct CProperty {
        [[no_unique_address]] CCFValueHolder value;
        int32_t id = 0;
    };
    static_assert(sizeof(CProperty) == sizeof(CCFValueHolder), "a property id that takes room of its own");
    // The entry of the id, or null.
    CCFValueHolder* Find(int32_t id);
    const CCFValueHolder* Find(int32_t id) const { return const_cast<CCFNode*>(this)->Find(id); }
    // The entry of the id, made empty in its place when absent.
    CCFValueHolder& Slot(int32_t id);

    int32_t m_Type;
    CCFCompactArray<CProperty> m_Properties;
    CCFOwnedList<CCFParamRecord> m_Params;
    CCFOwnedList<CCFNode> m_Children;
    CCFNode* m_Parent = nullptr;
};
