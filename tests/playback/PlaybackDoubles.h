// A presentation that records the loads it is asked for, and components of
// the media kinds that log the media operations they receive.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "components/Music.h"
#include "components/Node.h"
#include "components/Sound.h"
#include "components/Video.h"
#include "foundation/values/ComponentTypes.h"
#include "playback/Presentation.h"
#include "properties/events/Event.h"
#include "properties/events/IEventListener.h"

class CTestPresentation : public CPresentation {
public:
    struct Load {
        CVAsset* asset;
        CString source;
        int32_t slideIndex;
        bool flag;
    };
    void DoAsynchronousLoad(CVAsset* asset, const CString& source, int32_t slideIndex, bool flag) override
    {
        m_Loads.push_back({asset, source, slideIndex, flag});
    }
    std::vector<Load> m_Loads;
};

// Logs into a log that outlives it (its asset deletes it).
template <class Base>
class CLoggingComponent : public Base {
public:
    template <class... Args>
    explicit CLoggingComponent(std::vector<std::string>& log, Args&&... args)
        : Base(std::forward<Args>(args)...), m_Log(log)
    {
    }

    void Freeze() override { m_Log.push_back("freeze"); }
    void Thaw() override { m_Log.push_back("thaw"); }

protected:
    std::vector<std::string>& m_Log;
};

template <class Base>
class CLoggingMedia : public CLoggingComponent<Base> {
public:
    CLoggingMedia(std::vector<std::string>& log) : CLoggingComponent<Base>(log) {}
    void Play() override { this->m_Log.push_back("play"); }
    void Pause() override { this->m_Log.push_back("pause"); }
    void Stop() override { this->m_Log.push_back("stop"); }
    void Seek(float seconds) override { this->m_Log.push_back("seek " + std::to_string(seconds)); }
};

using CTestSound = CLoggingMedia<CSound>;
using CTestMusic = CLoggingMedia<CMusic>;

class CTestVideo : public CLoggingMedia<CVideo> {
public:
    using CLoggingMedia<CVideo>::CLoggingMedia;
    void SetUnclocked(bool unclocked) override { m_Log.push_back(unclocked ? "unclocked" : "clocked"); }
};

class CTestNodeComponent : public CLoggingComponent<CNode> {
public:
    CTestNodeComponent(std::vector<std::string>& log, int32_t typeCode)
        : CLoggingComponent<CNode>(log, GetComponentTypeName(static_cast<uint32_t>(typeCode)), typeCode)
    {
    }
};

// Keeps a copy of every event it hears.
class CEventRecorder : public IEventListener {
public:
    bool OnEvent(const CEvent& event) override
    {
        m_Events.push_back(event);
        if (m_OnEvent)
            m_OnEvent(event);
        return false;
    }
    std::vector<CEvent> m_Events;
    std::function<void(const CEvent&)> m_OnEvent;
};
