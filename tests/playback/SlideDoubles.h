// Slide clocks that note what slide states ask of them, a clock holder with
// a fixed number of such slides and a settable active slide, and a virtual
// asset that owns such a holder and notes the offsets it is activated with.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "PlaybackDoubles.h"
#include "playback/timeline/TimeContext.h"
#include "playback/vasset/VAssetNode.h"
#include "playback/vasset/VAssetSlideState.h"

// Notes "slide N: add|remove|sync|unsync OWNER".
class CRecordingSlideClock : public TimeContext {
public:
    CRecordingSlideClock(CVAssetTimeContext* holder, int32_t index, NoteLog& log)
        : TimeContext(holder), m_Index(index), m_Log(log)
    {
    }
    void AddChild(CVAssetSlideState* state) override
    {
        Note("add", state);
        TimeContext::AddChild(state);
    }
    void RemoveChild(CVAssetSlideState* state) override
    {
        Note("remove", state);
        TimeContext::RemoveChild(state);
    }
    void AddSyncChild(CVAssetSlideState* state) override
    {
        Note("sync", state);
        TimeContext::AddSyncChild(state);
    }
    void RemoveSyncChild(CVAssetSlideState* state) override
    {
        Note("unsync", state);
        TimeContext::RemoveSyncChild(state);
    }

private:
    void Note(const char* what, CVAssetSlideState* state)
    {
        m_Log.push_back("slide " + std::to_string(m_Index) + ": " + what + " " + NameOf(state->GetOwnerAsset()));
    }

    int32_t m_Index;
    NoteLog& m_Log;
};

class CSlideHolder : public CVAssetTimeContext {
public:
    CSlideHolder(CVAsset* owner, int32_t slides, NoteLog& log) : CVAssetTimeContext(owner), m_Log(log)
    {
        for (int32_t i = 0; i < slides; ++i)
            m_Slides.push_back(std::make_unique<CRecordingSlideClock>(this, i, log));
    }
    int32_t GetSlideCount() const override { return static_cast<int32_t>(m_Slides.size()); }
    int32_t GetActiveIndex() const override { return m_Active; }
    TimeContext* GetSlide(int32_t index) const override
    {
        return index >= 0 && index < GetSlideCount() ? m_Slides[static_cast<size_t>(index)].get() : nullptr;
    }
    void SetActive(bool on, bool recurse) override
    {
        m_Log.push_back(NameOf(GetOwner()) + ": clock " + (on ? "on" : "off") + (recurse ? " recurse" : ""));
    }
    CRecordingSlideClock& Slide(int32_t index) { return *m_Slides[static_cast<size_t>(index)]; }

    int32_t m_Active = 0;

private:
    NoteLog& m_Log;
    std::vector<std::unique_ptr<CRecordingSlideClock>> m_Slides;
};

// Its own clock, once made, is a CSlideHolder of m_SlideCount slides; its
// activations note "NAME: activate OFFSET".
class CSlideTestAsset : public CTestVAsset {
public:
    CSlideTestAsset(int32_t typeCode, CPresentationData* host, const char16_t* name, NoteLog& log)
        : CTestVAsset(typeCode, host, name, &log), m_Notes(log)
    {
    }
    void OnActivate(int32_t offset) override
    {
        m_Notes.push_back(NameOf(this) + ": activate " + std::to_string(offset));
        CTestVAsset::OnActivate(offset);
    }
    bool FollowsSlideClock() const override { return m_Follows; }
    // Its component counts as in the live scene, so conditions can read it.
    bool IsRealAssetAttached() override { return true; }
    void OnSlideStateApplied() override { m_Notes.push_back(NameOf(this) + ": applied"); }
    void OnSlideLeft(int32_t index) override { m_Notes.push_back(NameOf(this) + ": left " + std::to_string(index)); }
    CSlideHolder* Holder() const { return static_cast<CSlideHolder*>(GetTimeContext()); }

    int32_t m_SlideCount = 3;
    bool m_Follows = false;

protected:
    std::unique_ptr<CVAssetTimeContext> MakeTimeContext() override
    {
        return std::make_unique<CSlideHolder>(this, m_SlideCount, m_Notes);
    }

private:
    NoteLog& m_Notes;
};

#include <gtest/gtest.h>

#include "playback/presentation/PresentationData.h"
#include "properties/containers/ClientMode.h"
#include "properties/events/EventDispatch.h"

// Named assets of one presentation, each with a component; the client-mode
// flag is clear at the start and the end of every test.
class SlideTreeTest : public ::testing::Test {
protected:
    SlideTreeTest()
    {
        ResetClientModeFlag();
        m_Presentation.GetEventDispatch()->AddListener(&m_Dispatch);
    }
    ~SlideTreeTest() override
    {
        m_Presentation.GetEventDispatch()->RemoveListener(&m_Dispatch);
        ResetClientModeFlag();
    }

    CSlideTestAsset& Make(const char16_t* name)
    {
        m_Assets.push_back(
            std::make_unique<CSlideTestAsset>(kTypeGroup, m_Presentation.GetActivationHost(), name, m_Log));
        CSlideTestAsset& asset = *m_Assets.back();
        asset.SetMediator(&m_Mediator);
        auto* component = new CTestNodeComponent(m_Components, kTypeGroup);
        component->Initialize(m_Presentation.GetActivationHost());
        asset.SetRealAssetComponent(component, false);
        return asset;
    }
    // A clock-owning parent (its clock has m_SlideCount slides, slide 0
    // active) with the child below it, driven by it.
    void Drive(CSlideTestAsset& parent, CVAsset& child)
    {
        if (!parent.HasTimeContext())
            parent.SetHasTimeContext(true);
        parent.GetTreeNode()->AddChild(&child);
        child.GetTreeNode()->SetTimeParent(&parent);
    }
    static CVAssetNode& Node(CVAsset& asset) { return *asset.GetTreeNode(); }
    // The log from here on.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(m_Log);
        return taken;
    }

    CTestPresentation m_Presentation;
    NoteLog m_Log, m_Components;
    CRecordingMediator m_Mediator{m_Log};
    CDispatchLog m_Dispatch;
    std::vector<std::unique_ptr<CSlideTestAsset>> m_Assets;
};
