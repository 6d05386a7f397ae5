// Stand-ins for the component script classes, built on the asset and node
// bases the way the real classes are: "scene" (with its "layers"), "Layer",
// "Group" and "Model". A scope installs them with the value classes in the
// class table and gives the table back as it was (the collection and
// behaviour classes, which scripting installs, included).
#pragma once

#include <array>

#include "dom/values/ValueClasses.h"
#include "foundation/values/ComponentTypes.h"
#include "script/asset/ComponentScriptClass.h"
#include "script/engine/ScriptClassTable.h"

namespace testclasses {

template <class Self, class Base>
using CComponentClass = CComponentScriptClass<Self, Base>;

class CSceneClass : public CComponentClass<CSceneClass, CAssetScriptObject> {
public:
    static constexpr const char* ClassName = "scene";
    static constexpr int32_t ClassId = kTypeScene;
    static void AddOwnCollections(CollectionNameMap& collections)
    {
        collections.emplace(kTypeLayer, CString(u"layers"));
    }
};

class CLayerClass : public CComponentClass<CLayerClass, CNodeScriptObject> {
public:
    static constexpr const char* ClassName = "Layer";
    static constexpr int32_t ClassId = kTypeLayer;
};

class CGroupClass : public CComponentClass<CGroupClass, CNodeScriptObject> {
public:
    static constexpr const char* ClassName = "Group";
    static constexpr int32_t ClassId = kTypeGroup;
};

class CModelClass : public CComponentClass<CModelClass, CNodeScriptObject> {
public:
    static constexpr const char* ClassName = "Model";
    static constexpr int32_t ClassId = kTypeModel;
};

class CScopedComponentClasses {
public:
    CScopedComponentClasses()
    {
        for (size_t i = 0; i < kIds.size(); ++i)
            m_Saved[i] = GetScriptClassRegistration(kIds[i]);
        InstallValueScriptClasses();
        InstallScriptClassRegistration(kTypeScene, ScriptClassRegistrationOf<CSceneClass>());
        InstallScriptClassRegistration(kTypeLayer, ScriptClassRegistrationOf<CLayerClass>());
        InstallScriptClassRegistration(kTypeGroup, ScriptClassRegistrationOf<CGroupClass>());
        InstallScriptClassRegistration(kTypeModel, ScriptClassRegistrationOf<CModelClass>());
    }
    ~CScopedComponentClasses()
    {
        for (size_t i = 0; i < kIds.size(); ++i)
            InstallScriptClassRegistration(kIds[i], m_Saved[i]);
    }
    CScopedComponentClasses(const CScopedComponentClasses&) = delete;
    CScopedComponentClasses& operator=(const CScopedComponentClasses&) = delete;

private:
    static constexpr std::array<int32_t, 11> kIds = {kTypeScene, kTypeLayer, kTypeGroup, kTypeModel, 1,   2,
                                                     3,          4,          6,          7,          0x11};
    std::array<CScriptClassRegistration, kIds.size()> m_Saved{};
};

}  // namespace testclasses
