// A presentation with a running DOM manager, the stand-in component classes
// and components made on demand: the dispatcher's notifications reach the
// DOM manager as they do in a player, and scripts run as host text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "playback/PlaybackDoubles.h"
#include "playback/presentation/PresentationData.h"
#include "properties/events/EventDispatch.h"
#include "script/asset/AssetScriptObject.h"
#include "script/asset/TestComponentClasses.h"
#include "script/dom/DOMManager.h"
#include "script/engine/ScriptEngine.h"

class AssetScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CScriptingSetup setup;
        setup.services = &m_Presentation;
        m_Dom.InitializeScripting(setup);
        ASSERT_NE(m_Dom.GetEngine(), nullptr);
        // No script is stopped for its time on a busy machine.
        m_Dom.GetEngine()->SetTimeLimit(CScriptEngine::kNoTimeLimit);
    }
    void TearDown() override { m_Dom.ShutdownScripting(); }

    // A virtual asset of the kind holding a node component, announced to
    // the dispatcher (so it gets its script object when its class exists).
    CTestVAsset& Make(const char16_t* name, int32_t typeCode)
    {
        m_Assets.push_back(std::make_unique<CTestVAsset>(typeCode, m_Presentation.GetActivationHost(), name));
        CTestVAsset& asset = *m_Assets.back();
        asset.SetMediator(&m_Mediator);
        auto* component = new CTestNodeComponent(m_Components, typeCode);
        component->Initialize(m_Presentation.GetActivationHost());
        asset.SetRealAssetComponent(component, true);
        return asset;
    }
    // Places the child under the parent in the tree and tells the dispatcher.
    void Attach(CVAsset& parent, CVAsset& child)
    {
        parent.AddChild(&child);
        Dispatch()->NotifyAssetAttached(&parent, &child);
    }
    CEventDispatch* Dispatch() { return m_Presentation.GetEventDispatch(); }

    // The script's value as text, or "error: " and the error's text.
    std::u16string Run(const std::u16string& script)
    {
        bool failed = false;
        CString result;
        const bool ok = m_Dom.GetEngine()->EvaluateInGlobal(CString(u"test"), CString(script), &failed, &result);
        return ok && !failed ? result.ToU16String() : u"error: " + result.ToU16String();
    }
    bool Fails(const std::u16string& script) { return Run(script).rfind(u"error: ", 0) == 0; }

    testclasses::CScopedComponentClasses m_Classes;
    CTestPresentation m_Presentation;
    NoteLog m_Log, m_Components;
    CRecordingMediator m_Mediator{m_Log};
    CDOMManager m_Dom;
    std::vector<std::unique_ptr<CTestVAsset>> m_Assets;
};
