// Named virtual assets of one presentation, each with a component, a mediator
// that notes the component links it is asked for, and the presentation's
// change notifications noted in order.
#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "PlaybackDoubles.h"
#include "foundation/values/ComponentTypes.h"
#include "playback/presentation/PresentationData.h"
#include "properties/events/EventDispatch.h"

class AssetTreeTest : public ::testing::Test {
protected:
    AssetTreeTest() { m_Presentation.GetEventDispatch()->AddListener(&m_Dispatch); }
    ~AssetTreeTest() override { m_Presentation.GetEventDispatch()->RemoveListener(&m_Dispatch); }

    // Owned by the test; a group unless another type code is given.
    CTestVAsset& Make(const char16_t* name, int32_t typeCode = kTypeGroup)
    {
        m_Assets.push_back(std::make_unique<CTestVAsset>(typeCode, m_Presentation.GetActivationHost(), name, &m_Log));
        CTestVAsset& asset = *m_Assets.back();
        asset.SetMediator(&m_Mediator);
        auto* component = new CTestNodeComponent(m_Components, typeCode);
        component->Initialize(m_Presentation.GetActivationHost());
        asset.SetRealAssetComponent(component, false);
        return asset;
    }
    static CVAssetNode& Node(CVAsset& asset) { return *asset.GetTreeNode(); }

    CTestPresentation m_Presentation;
    // What clocks and the mediator are asked; what components are told.
    NoteLog m_Log, m_Components;
    CRecordingMediator m_Mediator{m_Log};
    CDispatchLog m_Dispatch;
    std::vector<std::unique_ptr<CTestVAsset>> m_Assets;
};
