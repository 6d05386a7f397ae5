// What the library tests stand on: a buffer of given bytes, a component of
// any type code that owns such a buffer for the media kinds, a factory that
// makes them (a real scene for the scene type), a mediator that notes what it
// registers, and a presentation whose library the test drives, with its
// change notifications noted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlaybackDoubles.h"
#include "components/asset/ComponentFactory.h"
#include "components/node/Scene.h"
#include "foundation/values/ComponentTypes.h"
#include "media/buffers/SharedBuffer.h"
#include "playback/library/Library.h"
#include "playback/presentation/PresentationData.h"
#include "properties/events/EventDispatch.h"

class CBytesBuffer : public CSharedBuffer {
public:
    CBytesBuffer(int32_t kind, std::vector<uint8_t> bytes)
        : CSharedBuffer(kind, "CBytesBuffer", static_cast<int32_t>(sizeof(CBytesBuffer))), m_Bytes(std::move(bytes))
    {
    }
    ~CBytesBuffer() override { AnnounceRelease(); }
    const uint8_t* GetData(int32_t& count) override
    {
        count = static_cast<int32_t>(m_Bytes.size());
        return m_Bytes.data();
    }

private:
    std::vector<uint8_t> m_Bytes;
};

// The buffer kind a component of the type holds, 0 for none.
inline int32_t BufferKindOfType(int32_t typeCode)
{
    switch (typeCode) {
        case kTypeModel:
            return kBufferKindModel;
        case kTypeBehavior:
            return kBufferKindBehavior;
        case kTypeImage:
            return kBufferKindImage;
        case kTypeSound:
            return kBufferKindSound;
        default:
            return 0;
    }
}

class CHolderComponent : public CAsset {
public:
    explicit CHolderComponent(int32_t typeCode) : CAsset(TypeNameOf(typeCode), typeCode) { ++s_Live; }
    ~CHolderComponent() override { --s_Live; }

    bool HasSharedBuffer() const override { return !m_Buffer.IsEmpty(); }
    CSharedBuffer* GetSharedBuffer() override { return m_Buffer.Get(); }
    void ShareBufferFrom(CAsset* other, const CGUID& contentId) override
    {
        if (auto* holder = dynamic_cast<CHolderComponent*>(other)) {
            m_Buffer = holder->m_Buffer;
            m_Buffer->SetContentID(contentId);
        }
    }
    void Assign(const CAsset* other) override
    {
        CAsset::Assign(other);
        if (auto* holder = dynamic_cast<const CHolderComponent*>(other))
            m_Buffer = holder->m_Buffer;
    }
    void Prepare() override { ++prepared; }

    ZVSharedPtr<CSharedBuffer> m_Buffer;
    int prepared = 0;
    static inline int s_Live = 0;

private:
    static CString TypeNameOf(int32_t typeCode)
    {
        CString name = GetComponentTypeName(static_cast<uint32_t>(typeCode));
        return name.IsEmpty() ? CString(u"Test") : name;
    }
};

// Holders of every type code; the media kinds get a buffer of the bytes.
class CHolderFactory : public CComponentFactory {
public:
    int32_t CreateComponent(IActivationHost* host, int32_t typeCode, CAsset** out) override
    {
        *out = nullptr;
        ++made;
        if (typeCode == kTypeScene) {
            auto scene = std::make_unique<CScene>();
            scene->Initialize(host);
            *out = scene.release();
            return 0;
        }
        auto component = std::make_unique<CHolderComponent>(typeCode);
        if (const int32_t kind = BufferKindOfType(typeCode))
            component->m_Buffer = ZVSharedPtr<CSharedBuffer>(new CBytesBuffer(kind, bytes));
        component->Initialize(host);
        *out = component.release();
        return 0;
    }

    std::vector<uint8_t> bytes{1, 2, 3};
    int made = 0;
};

// The presentation's registry, noting "register name" for each asset given.
class CNotingMediator : public CVAssetMediator {
public:
    CNotingMediator() : CVAssetMediator(nullptr) {}
    void Register(CVAsset* asset) override
    {
        m_Log.push_back("register " + NameOf(asset));
        CVAssetMediator::Register(asset);
    }
    NoteLog m_Log;
};

// Notes buffer releases by kind.
class CBufferReleaseLog : public IEventDispatchListener {
public:
    void OnBufferReleased(int32_t kind, CGUID id) override { released.push_back({kind, id}); }
    std::vector<std::pair<int32_t, CGUID>> released;
};

class LibraryTest : public ::testing::Test {
protected:
    LibraryTest()
    {
        m_Presentation.GetEventDispatch()->AddListener(&m_Dispatch);
        m_Presentation.GetEventDispatch()->AddListener(&m_Releases);
    }
    ~LibraryTest() override
    {
        m_Presentation.GetEventDispatch()->RemoveListener(&m_Releases);
        m_Presentation.GetEventDispatch()->RemoveListener(&m_Dispatch);
    }

    CLibrary& Library() { return *m_Presentation.GetLibrary(); }
    CPresentationData* Host() { return m_Presentation.GetActivationHost(); }
    // A component no asset holds yet, named.
    CAsset* Make(int32_t typeCode, const char16_t* name)
    {
        CAsset* component = nullptr;
        m_Factory.CreateComponent(Host(), typeCode, &component);
        component->SetName(CString(name));
        return component;
    }
    static CHolderComponent* Holder(CVAsset* asset)
    {
        return dynamic_cast<CHolderComponent*>(asset->GetRealAssetHandle().Get());
    }
    // The names of the source's link-graph children, in order.
    static std::vector<std::string> ChildNames(const CVAsset* asset)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < asset->GetChildCount(); ++i)
            names.push_back(NameOf(asset->GetGraphChild(i)));
        return names;
    }

    CHolderFactory m_Factory;
    CScopedComponentFactory m_UseFactory{m_Factory};
    CTestPresentation m_Presentation;
    CDispatchLog m_Dispatch;
    CBufferReleaseLog m_Releases;
};
