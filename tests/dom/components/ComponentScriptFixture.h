// The asset-script fixture with the real component script classes installed
// over the stand-ins, and virtual assets holding the real components.
#pragma once

#include <array>

#include "dom/components/ComponentClasses.h"
#include "foundation/values/ComponentTypes.h"
#include "script/asset/AssetScriptFixture.h"
#include "script/engine/ScriptClassTable.h"
#include "script/engine/ScriptEngine.h"

class ComponentScriptTest : public AssetScriptTest {
protected:
    ComponentScriptTest()
    {
        for (size_t i = 0; i < kKinds.size(); ++i)
            m_Saved[i] = GetScriptClassRegistration(kKinds[i]);
        InstallComponentScriptClasses();
    }
    ~ComponentScriptTest() override
    {
        for (size_t i = 0; i < kKinds.size(); ++i)
            InstallScriptClassRegistration(kKinds[i], m_Saved[i]);
    }

    // A virtual asset holding a new component of type C, announced to the dispatcher.
    template <class C>
    CTestVAsset& MakeComponent(const char16_t* name, int32_t typeCode)
    {
        m_Assets.push_back(std::make_unique<CTestVAsset>(typeCode, m_Presentation.GetActivationHost(), name));
        CTestVAsset& asset = *m_Assets.back();
        asset.SetMediator(&m_Mediator);
        auto* component = new C();
        component->Initialize(m_Presentation.GetActivationHost());
        asset.SetRealAssetComponent(component, true);
        return asset;
    }
    void CollectGarbage() { m_Dom.GetEngine()->GetGlobalContext()->DoGarbageCollection(false); }
    template <class C>
    C& ComponentOf(CVAsset& asset)
    {
        return *static_cast<C*>(asset.GetRealAsset());
    }

private:
    static constexpr std::array<int32_t, 3> kKinds = {kTypeScene, kTypeGroup, kTypeCamera};
    std::array<CScriptClassRegistration, kKinds.size()> m_Saved{};
};
