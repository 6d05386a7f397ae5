// A presentation that records the loads and commands it is asked for,
// components of the media kinds that log the media operations they receive,
// and a virtual asset of any kind with a clock, a mediator and a change
// listener that note what the asset asks of them.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "components/media/Music.h"
#include "components/media/Sound.h"
#include "components/media/Video.h"
#include "components/node/Node.h"
#include "foundation/values/ComponentTypes.h"
#include "playback/presentation/Presentation.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetMediator.h"
#include "playback/vasset/VAssetTimeContext.h"
#include "properties/events/Event.h"
#include "properties/events/IEventDispatchListener.h"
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

    bool HandleCommand(int32_t command, CVAsset* asset, const CAttribute*, int32_t count) override
    {
        m_Commands.push_back({command, asset, count});
        return true;
    }
    struct Command {
        int32_t command;
        CVAsset* asset;
        int32_t count;
    };
    std::vector<Command> m_Commands;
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
    // Off the media's sink list before this class's part is gone: the media's
    // worker may be telling the video of a load meanwhile.
    ~CTestVideo() override { RemoveSink(); }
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

using NoteLog = std::vector<std::string>;

inline std::string NameOf(const CVAsset* asset)
{
    return asset ? asset->GetName().ToUtf8() : std::string("none");
}

// A clock that notes "owner: what" for everything its asset asks of it. Its
// rate starts at 1 and follows SetRate; the label "known" exists.
class CTestClock : public CVAssetTimeContext {
public:
    CTestClock(CVAsset* owner, NoteLog& log) : CVAssetTimeContext(owner), m_Log(log) {}

    void InsertSlide(int32_t at, int32_t copyFrom) override
    {
        Note("insert " + std::to_string(at) + " " + std::to_string(copyFrom));
    }
    void GoToSlideByName(const CString& name) override { Note("slide " + name.ToUtf8()); }
    void NextSlide(bool notify) override { Note(notify ? "next notify" : "next"); }
    void PreviousSlide() override { Note("previous"); }
    void BackSlide() override { Note("back"); }
    void Start() override { Note("start"); }
    void Stop() override { Note("stop"); }
    void Suspend(bool) override { Note("suspend"); }
    void AddAsset(CVAsset* asset) override { Note("add " + NameOf(asset)); }
    void AddAssetRecursive(CVAsset* asset) override { Note("adopt " + NameOf(asset)); }
    void RemoveAssetRecursive(CVAsset* asset) override { Note("release " + NameOf(asset)); }
    void Seek(int32_t milliseconds) override { Note("seek " + std::to_string(milliseconds)); }
    void Play() override { Note("play"); }
    void Pause() override { Note("pause"); }
    void SetRate(float rate) override
    {
        m_Rate = rate;
        Note("rate " + std::to_string(rate));
    }
    float GetRate() const override { return m_Rate; }
    bool JumpToLabel(const CString& name) override
    {
        Note("label " + name.ToUtf8());
        return name == CString(u"known");
    }
    void RemapIds(const std::map<CGUID, CGUID>& ids) override { Note("remap " + std::to_string(ids.size())); }

private:
    void Note(const std::string& what) { m_Log.push_back(NameOf(GetOwner()) + ": " + what); }

    NoteLog& m_Log;
    float m_Rate = 1.0f;
};

// A virtual asset of any type code, named; with a log its own clock is a
// CTestClock noting there. Its kind may leave its activation to complete.
class CTestVAsset : public CVAsset {
public:
    CTestVAsset(int32_t typeCode, CPresentationData* host, const char16_t* name, NoteLog* log = nullptr)
        : CVAsset(CMemento::Create(typeCode), host), m_Log(log)
    {
        SetName(CString(name));
        Initialize();
    }
    CTestVAsset(const CTestVAsset& other) : CVAsset(other), m_Log(other.m_Log) { Initialize(); }

    CVAsset* CreateCopy(bool copyChildren, bool registerCopy) override
    {
        return CopyOf(*this, copyChildren, registerCopy);
    }
    bool IsActivationComplete() override { return m_Complete; }
    bool CompleteActivation() override
    {
        if (m_Log)
            m_Log->push_back(NameOf(this) + ": complete");
        return false;
    }

    bool m_Complete = true;

protected:
    std::unique_ptr<CVAssetTimeContext> MakeTimeContext() override
    {
        if (!m_Log)
            return CVAsset::MakeTimeContext();
        return std::make_unique<CTestClock>(this, *m_Log);
    }

private:
    NoteLog* m_Log;
};

// The presentation's registry of assets by id, noting the links it is asked
// for ("link parent child") and the loads ("load asset"); a load gives the
// asset the component the test put in m_Components for it.
class CRecordingMediator : public CVAssetMediator {
public:
    explicit CRecordingMediator(NoteLog& log) : CVAssetMediator(nullptr), m_Log(log) {}

    void LinkRealAssets(CVAsset* parent, CVAsset* child) override
    {
        m_Log.push_back("link " + NameOf(parent) + " " + NameOf(child));
    }
    void UnlinkRealAssets(CVAsset* parent, CVAsset* child) override
    {
        m_Log.push_back("unlink " + NameOf(parent) + " " + NameOf(child));
    }
    CAsset* LoadRealAsset(CVAsset* asset) override
    {
        m_Log.push_back("load " + NameOf(asset));
        auto found = m_Components.find(asset);
        if (found != m_Components.end() && !asset->HasRealAsset())
            asset->SetRealAssetComponent(found->second, true);
        return asset->GetRealAssetHandle().Get();
    }

    std::map<CVAsset*, CAsset*> m_Components;

private:
    NoteLog& m_Log;
};

// Notes the change notifications about assets: "activated a",
// "attached parent child", "removed type a", ...
class CDispatchLog : public IEventDispatchListener {
public:
    void OnAssetAdded(int32_t, CVAsset* asset) override { Note("added " + NameOf(asset)); }
    void OnAssetRemoved(int32_t, CVAsset* asset) override { Note("removed " + NameOf(asset)); }
    void OnAssetAttached(CVAsset* parent, CVAsset* child) override
    {
        Note("attached " + NameOf(parent) + " " + NameOf(child));
    }
    void OnChildDetached(CVAsset* parent, CVAsset* child) override
    {
        Note("detached " + NameOf(parent) + " " + NameOf(child));
    }
    void OnAssetChanged(CVAsset* asset) override { Note("changed " + NameOf(asset)); }
    void OnAssetCopied(CVAsset* child, CVAsset* copy) override { Note("copied " + NameOf(child) + " " + NameOf(copy)); }
    void OnAssetActivated(CVAsset* asset) override { Note("activated " + NameOf(asset)); }
    void OnAssetDeactivated(CVAsset* asset) override { Note("deactivated " + NameOf(asset)); }
    void OnChildRemoved(CVAsset* child) override { Note("child removed " + NameOf(child)); }
    void OnAssetDetached(CVAsset* asset, CVAsset* timeParent) override
    {
        Note("left " + NameOf(asset) + " " + NameOf(timeParent));
    }

    NoteLog m_Log;

private:
    void Note(const std::string& entry) { m_Log.push_back(entry); }
};
