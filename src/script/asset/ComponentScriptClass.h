// The shape every component script class shares ("scene", "Camera",
// "Model", ...): the node or asset base's property, method and collection
// tables after the class's own, and construction by native code. A class
// derives CComponentScriptClass<Self, CAssetScriptObject or
// CNodeScriptObject> and supplies ClassName, ClassId, and where it has them
// AddOwnProperties, AddOwnMethods and AddOwnCollections.
#pragma once

#include <type_traits>

#include "script/asset/NodeScriptObject.h"
#include "script/engine/BaseScriptObjectImpl.h"

template <class Self, class Base>
class CComponentScriptClass : public BaseScriptObjectImpl<Self, Base> {
public:
    static constexpr bool Constructible = false;

    static void BuildProperties(CScriptPropertyBuilder<Self>& builder)
    {
        Self::AddOwnProperties(builder);
        if constexpr (std::is_base_of_v<CNodeScriptObject, Self>)
            CNodeScriptObject::BuildPropertyTable(builder.Names());
        else
            CAssetScriptObject::BuildCommonPropertyTable(builder.Names());
    }

    // A class's own methods come before the inherited ones.
    static void BuildMethods(ScriptMethodList& methods)
    {
        Self::AddOwnMethods(methods);
        if constexpr (std::is_base_of_v<CNodeScriptObject, Self>)
            CNodeScriptObject::BuildMethodTable(methods);
        else
            CAssetScriptObject::BuildCommonMethodTable(methods);
    }

    static Self* CreateInstance(int32_t, CScriptCallArgs*) { return new Self(); }
    using CBaseScriptObject::CreateInstance;

    // The class's own collections are entered first, so a kind both declare
    // keeps the class's name for it.
    const CollectionNameMap& GetCollectionMap() const override
    {
        static const CollectionNameMap map = [] {
            CollectionNameMap collections;
            Self::AddOwnCollections(collections);
            if constexpr (std::is_base_of_v<CNodeScriptObject, Self>)
                CNodeScriptObject::BuildCollectionTable(collections);
            else
                CAssetScriptObject::BuildCommonCollectionTable(collections);
            return collections;
        }();
        return map;
    }

    static void AddOwnProperties(CScriptPropertyBuilder<Self>&) {}
    static void AddOwnMethods(ScriptMethodList&) {}
    static void AddOwnCollections(CollectionNameMap&) {}
};
