// Components of any type code that note the hooks they receive, a factory that
// makes them, a host that hands out nothing, a host with an event registry and
// a hover tracker, and a log that keeps its entries.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/asset/Asset.h"
#include "components/asset/ComponentFactory.h"
#include "components/node/Node.h"
#include "components/traversal/HoverTracker.h"
#include "components/traversal/UpdateMessenger.h"
#include "foundation/errors/Log.h"
#include "foundation/net/OriginPolicy.h"
#include "foundation/values/ComponentTypes.h"
#include "properties/commands/ActivationHost.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/EventController.h"
#include "properties/events/IEventListener.h"

// Only handed around, never asked for anything.
class CNullHost : public IActivationHost {
public:
    void AddTrackedListener(ITrackedObjectListener*) override {}
    CEventController* GetEventRegistry() override { return nullptr; }
    CTimeManager* GetTimeManager() override { return nullptr; }
    void* GetCreationObject() override { return nullptr; }
    CFontCache* GetFontCache() override { return nullptr; }
    int32_t GetPresentationId() override { return 0; }
    IPlayerScriptHost* GetRegistrationObject() override { return nullptr; }
    bool IsClientModeSet() override { return false; }
};

// A presentation's registry (with the built-in events), hover tracker,
// mediator and origin policy (none unless a test sets one), as a
// presentation's host hands them out.
class CEventHost : public CNullHost {
public:
    CEventHost() { RegisterBuiltInEvents(registry); }
    CEventController* GetEventRegistry() override { return &registry; }
    std::shared_ptr<COriginPolicy> GetOriginPolicy() override { return policy; }
    IVAssetMediator* GetMediator() override { return mediator; }
    IVAssetMediator* GetLibraryMediator() override { return library; }
    void ClearHoverHistory() override { tracker.Invalidate(); }
    void ForgetHoverTarget(CAsset* component) override { tracker.Forget(component); }

    CEventController registry;
    CHoverTracker tracker;
    std::shared_ptr<COriginPolicy> policy;
    IVAssetMediator* mediator = nullptr;
    IVAssetMediator* library = nullptr;
};

// Hears events and does nothing with them.
class CSilentListener : public IEventListener {
public:
    bool OnEvent(const CEvent&) override { return false; }
};

// Notes "name id" for every event it hears, keeps the last one, and answers
// handles.
class CNotingListener : public IEventListener {
public:
    CNotingListener(std::string name, std::vector<std::string>& log, bool handles = false)
        : m_Name(std::move(name)), m_Log(log), m_Handles(handles)
    {
    }
    bool OnEvent(const CEvent& event) override
    {
        m_Log.push_back(m_Name + " " + std::to_string(event.GetId()));
        last = event;
        return m_Handles;
    }

    CEvent last;

private:
    std::string m_Name;
    std::vector<std::string>& m_Log;
    bool m_Handles;
};

// Gives the component an event target id (when it has none) and its mouse
// event sources, then adds the listener for the event on that target.
inline void ListenOn(CEventHost& host, CAsset* component, int32_t eventId, IEventListener* listener)
{
    if (component->GetEventTargetId().IsNull())
        component->SetEventTargetId(CGUID(0x7E57u, static_cast<uint32_t>(component->GetAssetId()), 0, 0));
    component->ResetEventSources();
    host.registry.AddListener(component->GetEventTargetId(), eventId, listener);
}

// The hooks every test component reached, in order: "attach g1 true",
// "active g1 false", "onattach g1 l1", "ondetach g1 l1" (component, then value or parent).
inline std::vector<std::string> g_ComponentJournal;
// Whether the walk hooks are noted too.
inline bool g_NoteWalk = false;

template <class Base>
class CTestComponentOf : public Base {
public:
    // Named after its kind, like the real kinds; "Test" for a code without a row.
    explicit CTestComponentOf(int32_t typeCode) : Base(TypeNameOf(typeCode), typeCode) { ++s_Live; }
    ~CTestComponentOf() override { --s_Live; }

    // A scene is attached from its initialisation on and stays so.
    void Initialize(IActivationHost* host) override
    {
        Base::Initialize(host);
        if (this->GetTypeCode() == kTypeScene)
            this->SetAttached(true);
    }

    // With g_NoteWalk set, PreTraverse and PostTraverse note "pre g1" and "post g1".
    bool PreTraverse(CUpdateMessenger& context) override
    {
        if (g_NoteWalk)
            Note("pre", "");
        return Base::PreTraverse(context);
    }
    void PostTraverse(CUpdateMessenger& context) override
    {
        if (g_NoteWalk)
            Note("post", "");
        Base::PostTraverse(context);
    }

    using Base::SetAssetId;
    using Base::SetPickExempt;

    // Atomic: some tests make components on several threads.
    static inline std::atomic<int> s_Live = 0;

protected:
    void ApplyAttached(bool attached) override { Base::ApplyAttached(attached || this->GetTypeCode() == kTypeScene); }
    void OnActiveChanged(bool active) override { Note("active", active ? "true" : "false"); }
    void OnAttachedChanged(bool attached) override { Note("attach", attached ? "true" : "false"); }
    void OnAttach(CAsset* parent) override { Note("onattach", parent->GetName().ToUtf8()); }
    void OnDetach(CAsset* parent) override { Note("ondetach", parent->GetName().ToUtf8()); }

private:
    static CString TypeNameOf(int32_t typeCode)
    {
        CString name = GetComponentTypeName(static_cast<uint32_t>(typeCode));
        return name.IsEmpty() ? CString(u"Test") : name;
    }
    void Note(const char* hook, const std::string& value)
    {
        std::string entry = std::string(hook) + " " + this->GetName().ToUtf8();
        if (!value.empty())
            entry += " " + value;
        g_ComponentJournal.push_back(entry);
    }
};

using CTestComponent = CTestComponentOf<CAsset>;
using CTestNodeComponent = CTestComponentOf<CNode>;

inline bool IsNodeKind(int32_t typeCode)
{
    return (static_cast<uint32_t>(typeCode) & kNodeTypeBit) != 0;
}

// Makes test components of any type code with the node base for node kinds;
// after failAfter components (when not negative) it makes nothing more.
class CTestComponentFactory : public CComponentFactory {
public:
    int32_t CreateComponent(IActivationHost* host, int32_t typeCode, CAsset** out) override
    {
        *out = nullptr;
        if (failAfter >= 0 && made >= failAfter)
            return 0;
        std::unique_ptr<CAsset> component;
        if (IsNodeKind(typeCode))
            component = std::make_unique<CTestNodeComponent>(typeCode);
        else
            component = std::make_unique<CTestComponent>(typeCode);
        component->Initialize(host);
        ++made;
        *out = component.release();
        return 0;
    }

    int made = 0;
    int failAfter = -1;
};

// A component of the kind, made by the factory in use (so initialised).
inline CAsset* MakeComponent(IActivationHost& host, int32_t typeCode, const char16_t* name = nullptr)
{
    CAsset* component = nullptr;
    CComponentFactory::Instance().CreateComponent(&host, typeCode, &component);
    if (name)
        component->SetName(CString(name));
    return component;
}

// Entries of the process log while it lives.
class CLogRecorder {
public:
    struct Entry {
        std::u16string text;
        uint32_t category;
        int32_t level;
    };

    CLogRecorder()
    {
        s_Entries.clear();
        SetLogComponentFactory([]() -> std::unique_ptr<ILogComponent> { return std::make_unique<CSink>(); });
        CreateLogInterface();
    }
    ~CLogRecorder()
    {
        ReleaseLogInterface();
        SetLogComponentFactory(nullptr);
    }
    CLogRecorder(const CLogRecorder&) = delete;
    CLogRecorder& operator=(const CLogRecorder&) = delete;

    const std::vector<Entry>& Entries() const { return s_Entries; }
    void Clear() { s_Entries.clear(); }

private:
    class CSink : public ILogComponent {
    public:
        int32_t Log(const CLogRecord& record) override
        {
            s_Entries.push_back({record.FormatText(), record.category, record.level});
            return 0;
        }
        void WriteText(int32_t, const char16_t*) override {}
        void Close() override {}
    };
    static inline std::vector<Entry> s_Entries;
};

// Components made through the test factory for a null host, deleted at the
// end; none may outlive the test.
class ComponentTest : public ::testing::Test {
protected:
    void SetUp() override { g_ComponentJournal.clear(); }
    void TearDown() override
    {
        g_NoteWalk = false;
        m_Owned.clear();
        EXPECT_EQ(CTestComponent::s_Live.load(), 0);
        EXPECT_EQ(CTestNodeComponent::s_Live.load(), 0);
    }

    CAsset* Make(int32_t typeCode, const char16_t* name) { return Own(MakeComponent(m_Host, typeCode, name)); }
    CAsset* Own(CAsset* component)
    {
        m_Owned.emplace_back(component);
        return component;
    }

    CEventHost m_Host;
    CTestComponentFactory m_Factory;
    CScopedComponentFactory m_UseFactory{m_Factory};
    std::vector<std::unique_ptr<CAsset>> m_Owned;
};
