// A clock holder with real slide clocks (slide 0 active) that notes its
// slide moves, an owner asset in a test presentation, and a recorder of the
// events raised on the owner.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlaybackDoubles.h"
#include "components/animation/TimeManager.h"
#include "playback/timeline/TimeContext.h"
#include "playback/vasset/VAssetTimeContext.h"
#include "properties/events/EventController.h"

class CClockHolderDouble : public CVAssetTimeContext {
public:
    using CVAssetTimeContext::CVAssetTimeContext;
    int32_t GetSlideCount() const override { return static_cast<int32_t>(m_Slides.size()); }
    int32_t GetActiveIndex() const override { return m_Active; }
    TimeContext* GetSlide(int32_t index) const override
    {
        return index >= 0 && index < GetSlideCount() ? m_Slides[static_cast<size_t>(index)].get() : nullptr;
    }
    void NextSlide(bool /*notify*/) override { ++m_NextSlides; }

    std::vector<std::unique_ptr<TimeContext>> m_Slides;
    int32_t m_Active = 0;
    int32_t m_NextSlides = 0;
};

class TimeContextTest : public ::testing::Test {
protected:
    TimeContextTest()
    {
        m_Owner.SetId(CGUID(1, 2, 3, 4));
        m_Holder.m_Slides.push_back(std::make_unique<TimeContext>(&m_Holder));
        Unbounded(Clock());
    }
    // MaxTime and MinTime both 0 hold the time at 0: open the range.
    static void Unbounded(TimeContext& clock) { clock.GetSettings().SetMaxTime(0x7FFFFFFF); }
    ~TimeContextTest() override
    {
        m_Holder.m_Slides.clear();  // out of the time manager before it goes
    }

    TimeContext& Clock() { return *m_Holder.m_Slides[0]; }
    CTimeManager& Manager() { return *m_Presentation.GetTimeManager(); }
    CEventController& Registry() { return *m_Owner.GetEventRegistry(); }
    // Records the named events raised on the owner.
    void Listen(std::initializer_list<const char16_t*> names)
    {
        for (const char16_t* name : names)
            Registry().AddListener(m_Owner.GetId(), Registry().GetEventId(CString(name)), &m_Recorder);
    }
    // The names of the events heard since the last call.
    std::vector<std::string> Heard()
    {
        std::vector<std::string> names;
        for (const CEvent& event : m_Recorder.m_Events)
            names.push_back(Registry().GetEventName(event.GetId()).ToUtf8());
        m_Recorder.m_Events.clear();
        return names;
    }
    // Frames from..to (both included) every step ms.
    void Frames(int32_t from, int32_t to, int32_t step)
    {
        for (int64_t t = from; t <= to; t += step)
            Manager().Update(static_cast<int32_t>(t), false);
    }

    CTestPresentation m_Presentation;
    CTestVAsset m_Owner{kTypeGroup, m_Presentation.GetActivationHost(), u"owner"};
    CClockHolderDouble m_Holder{&m_Owner};
    CEventRecorder m_Recorder;
};
