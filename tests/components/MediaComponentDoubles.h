// What the sound and music tests share: a presentation host that belongs to
// a player whose instance record holds a sound system over a manual output,
// a scene to attach components to, and frames stepped by hand.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "ComponentDoubles.h"
#include "components/node/Scene.h"
#include "components/traversal/UpdateMessenger.h"
#include "media/sound/ManualSoundOutput.h"
#include "media/sound/PlayerInstanceTable.h"
#include "media/sound/SoundSystem.h"
#include "media/stream/MediaLoads.h"
#include "properties/containers/ClientMode.h"
#include "properties/events/Event.h"

// The host of presentation 3 of player 97, which keeps posted events for the
// test to deliver as the control thread would.
class CPlayerHost : public CEventHost {
public:
    static constexpr int32_t kPlayerNumber = 97;

    int32_t GetPresentationId() override { return presentationId; }
    int32_t GetPlayerNumber() override { return playerNumber; }
    std::shared_ptr<CMediaLoads> GetMediaLoads() override { return loads; }
    void PostLoadEvent(const CEvent& event) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Posted.push_back(event);
    }
    // Dispatches what was posted, in order, on the calling thread; answers the count.
    int32_t DeliverPosted()
    {
        std::vector<CEvent> posted;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            posted.swap(m_Posted);
        }
        for (const CEvent& event : posted)
            registry.DispatchEvent(event);
        return static_cast<int32_t>(posted.size());
    }

    int32_t presentationId = 3;
    int32_t playerNumber = kPlayerNumber;
    // The presentation's media loads; none: each component makes its own.
    std::shared_ptr<CMediaLoads> loads;

private:
    std::mutex m_Lock;
    std::vector<CEvent> m_Posted;
};

// A component kind whose asset id the test chooses.
template <class Kind>
class CWithAssetId : public Kind {
public:
    explicit CWithAssetId(int32_t id) { this->SetAssetId(id); }
};

class MediaComponentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetClientModeFlag();
        m_Output = std::make_shared<CManualSoundOutput>();
        SetSoundOutput(m_Output);
        m_System = std::make_unique<CSoundSystem>();
        CreatePlayerInstanceRecord(CPlayerHost::kPlayerNumber)->soundSystem.store(m_System.get());
        m_Scene = Own(std::make_unique<CScene>());
    }
    void TearDown() override
    {
        m_Owned.clear();
        DestroyPlayerInstanceRecord(CPlayerHost::kPlayerNumber);
        m_System.reset();
        SetSoundOutput(nullptr);
        ResetClientModeFlag();
    }

    template <class Kind>
    Kind* Own(std::unique_ptr<Kind> component)
    {
        Kind* kept = component.get();
        kept->Initialize(&m_Host);
        m_Owned.push_back(std::move(component));
        return kept;
    }
    // One frame: the scene walk, then frames of output.
    void Frame(int32_t outputFrames = 441)
    {
        m_Scene->Traverse(&m_Messenger);
        m_Output->Pump(outputFrames);
    }

    CPlayerHost m_Host;
    std::shared_ptr<CManualSoundOutput> m_Output;
    std::unique_ptr<CSoundSystem> m_System;
    CUpdateMessenger m_Messenger;
    // Components go before the sound system they may hold streams of.
    std::vector<std::unique_ptr<CAsset>> m_Owned;
    CScene* m_Scene = nullptr;
};
