// The script class "collection": the script objects of a component's
// children of one kind, by position (properties "0", "1", ...), by name and
// counted by "length". The DOM manager fills and empties it as children come
// and go; scripts only read it. Positions are checked against the length on
// every read, so a position that has just gone reads as nothing.
//
// The collection traces its items: a child object it lists stays alive as
// long as the collection does, even once its component is gone.
#pragma once

#include <map>
#include <vector>

#include "script/engine/BaseScriptObjectImpl.h"

class CAssetCollectionScriptObject : public BaseScriptObjectImpl<CAssetCollectionScriptObject> {
public:
    static constexpr const char* ClassName = "collection";
    static constexpr int32_t ClassId = 0x11;
    static constexpr bool Constructible = false;

    static void BuildProperties(CScriptPropertyBuilder<CAssetCollectionScriptObject>& builder);
    static void BuildMethods(ScriptMethodList& methods);
    static CAssetCollectionScriptObject* CreateInstance(int32_t mode, CScriptCallArgs* args);
    using CBaseScriptObject::CreateInstance;

    // Appends the child (once) and lists it under its name (the first child
    // of a name keeps it).
    void Add(const CString& name, CBaseScriptObject* child);
    // Takes the child out; later positions move down. kErrorScriptObject for null.
    void Remove(CBaseScriptObject* child);
    int32_t GetLength(int32_t tinyId = 0);
    // Null outside 0 <= index < length.
    CBaseScriptObject* GetAt(int32_t index) const;

    void GetPropertyByName(const CString& name, CScriptValueRef value) override;
    void SetPropertyByName(const CString& name, CScriptValueRef value) override;
    void Mark(CScriptTracer& tracer) override;

private:
    std::vector<CBaseScriptObject*> m_Items;
    std::map<CString, CBaseScriptObject*> m_Names;
};
