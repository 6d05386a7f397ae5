// The shape every component script class shares ("scene", "Camera",
// "Group", "Model", ...). A class derives
//     class CFooScriptObject
//         : public CComponentScriptClass<CFooScriptObject, CNodeScriptObject>
// (or CAssetScriptObject for kinds without a position) and supplies:
//   - ClassName, ClassId (the component's type code), Constructible (true
//     when scripts may make one with new);
//   - where it has them, the static hooks
//       AddOwnProperties(CScriptPropertyBuilder<Self>&)   plain properties;
//       AddOwnValueObjects(ValueObjectPropertyList&)      object-valued ones;
//       AddOwnMethods(ScriptMethodList&)
//       AddOwnCollections(CollectionNameMap&)
//     whose entries come before the inherited ones, so a class's own entry
//     wins over a common one with the same key.
//
// Plain component properties name the generic accessors of
// CAssetScriptObject, which read and write the component's property of the
// tiny id: GetFloatFromContainer / SetFloatInContainer and the Bool, Long and
// String counterparts, e.g.
//     b.Add<float>(68, CString(u"clipNear"), &Self::GetFloatFromContainer,
//                  &Self::SetFloatInContainer);
// Unbound they raise kErrorScriptObject; an attribute of another type than
// the one asked for raises kErrorGeneric.
//
// An object-valued property is one row of AddOwnValueObjects:
//     {tinyId, u"fogColor", kColorClass, kScriptErrorTypeAssignment}
// Its object is cached and shares the component's value (binding points it
// at the component's shared colour or vector), the collector traces it, and
// assigning another object of the class makes that one shared instead.
//
// A class with Constructible set can be made with new (name or
// "library://name", parent): the value of the new expression is the new
// component's own script object, so one component has one script object.
//
// Binding checks that the asset is of the class's type code (kErrorGeneric
// after the binding itself has happened, as the base does it first).
#pragma once

#include <type_traits>

#include "foundation/errors/ZVException.h"
#include "playback/vasset/VAsset.h"
#include "script/asset/NodeScriptObject.h"
#include "script/engine/BaseScriptObjectImpl.h"

// Value classes an object-valued property may hand out.
constexpr int32_t kColorClass = 1;
constexpr int32_t kVectorClass = 2;

template <class Self, class Base>
class CComponentScriptClass : public BaseScriptObjectImpl<Self, Base> {
public:
    static constexpr bool Constructible = false;

    static void BuildProperties(CScriptPropertyBuilder<Self>& builder)
    {
        for (const CValueObjectProperty& property : ValueObjects())
            builder.template Add<CBaseScriptObject*>(property.tinyId, CString(property.name),
                                                     &Self::GetCachedValueObject, &Self::SetCachedValueObject);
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

    // A script's new makes a new component and answers its own script object
    // (CAssetScriptObject::ConstructForScript); native code gets a bare object.
    static CBaseScriptObject* CreateInstance(int32_t mode, CScriptCallArgs* args)
    {
        if (mode == kConstructByScript && Self::Constructible && args)
            return CAssetScriptObject::ConstructForScript(Self::ClassId, *args);
        return new Self();
    }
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

    const ValueObjectPropertyList& GetValueObjectProperties() const override { return ValueObjects(); }

    void Bind(CVAsset* asset) override
    {
        Base::Bind(asset);
        ZV_CHECK(!asset || asset->GetTypeCode() == Self::ClassId, kErrorGeneric,
                 "a component script object bound to an asset of another kind");
    }

    static void AddOwnProperties(CScriptPropertyBuilder<Self>&) {}
    static void AddOwnValueObjects(ValueObjectPropertyList&) {}
    static void AddOwnMethods(ScriptMethodList&) {}
    static void AddOwnCollections(CollectionNameMap&) {}

private:
    static const ValueObjectPropertyList& ValueObjects()
    {
        static const ValueObjectPropertyList list = [] {
            ValueObjectPropertyList properties;
            Self::AddOwnValueObjects(properties);
            return properties;
        }();
        return list;
    }
};
