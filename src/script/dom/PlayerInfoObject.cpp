/*
 * Presents the player's information object and its container to scripts as native objects. Names,
 * versions and property queries pass straight through to CPlayerInfo. A property read goes through
 * a short-lived sink, which turns each kind of value the player delivers into a call on the
 * script's IDynamicValue. The container's wrapper is made once, in the constructor, and reused for
 * each read that yields a container.
 */
#include "script/dom/PlayerInfoObject.h"

#include "playback/player/PlayerHost.h"
#include "playback/player/PlayerInfo.h"

// The host's container: its name and version, nothing else.
class CPlayerInfoObject::CContainerObject final : public INativeObject {
public:
    explicit CContainerObject(IPlayerContainerInfo& container) : m_Container(container) {}
    IPlayerContainerInfo& Container() const { return m_Container; }

    void GetName(int32_t capacity, char16_t* buffer) override { m_Container.GetName(capacity, buffer); }
    float GetVersion() override { return static_cast<float>(m_Container.GetVersion()); }
    int32_t GetPropertyCount() override { return 0; }
    bool GetPropertyInfo(int32_t, int32_t, char16_t*, int32_t*, bool*, int32_t*) override { return false; }
    int32_t GetFunctionCount() override { return 0; }
    bool GetFunctionInfo(int32_t, int32_t, char16_t*, int32_t*, int32_t*, const int32_t**) override { return false; }
    void SetProperty(int32_t, IDynamicValue*) override {}
    void GetProperty(int32_t, IDynamicValue*) override {}
    void CallFunction(const char16_t*, int32_t, CDynamicValue*, IDynamicValue*) override {}

private:
    // Held by reference and not owned: the container must outlive this wrapper.
    IPlayerContainerInfo& m_Container;
};

namespace {

// Hands the information object's values on as the script side's records.
class CValueSink final : public IScriptValueSink {
public:
    CValueSink(IDynamicValue& value, INativeObject* container) : m_Value(value), m_Container(container) {}
    // The incoming pointer only says whether there is a container. What the script gets is the
    // wrapper made beforehand, or null.
    void SetObject(IPlayerContainerInfo* object) override { m_Value.SetObject(object ? m_Container : nullptr); }
    void SetText(const CString& text) override { m_Value.SetText(text.GetText()); }
    void SetWideText(const char16_t* text) override { m_Value.SetText(text); }
    void SetFloat(float value) override { m_Value.SetNumber(value); }
    void SetInteger(int32_t value) override { m_Value.SetInteger(value); }

private:
    IDynamicValue& m_Value;
    INativeObject* m_Container;
};

}  // namespace

CPlayerInfoObject::CPlayerInfoObject(CPlayerInfo& info) : m_Info(info)
{
    // With no container m_Container stays null, and the sink then hands out a null object.
    if (IPlayerContainerInfo* container = info.GetContainer())
        m_Container = std::make_unique<CContainerObject>(*container);
}

// Defined here because the unique_ptr can only delete CContainerObject where that class is
// complete; the header merely declares it.
CPlayerInfoObject::~CPlayerInfoObject() = default;

void CPlayerInfoObject::GetName(int32_t capacity, char16_t* buffer)
{
    m_Info.GetName(capacity, buffer);
}

float CPlayerInfoObject::GetVersion()
{
    return static_cast<float>(m_Info.GetVersion());
}

int32_t CPlayerInfoObject::GetPropertyCount()
{
    return m_Info.GetPropertyCount();
}

bool CPlayerInfoObject::GetPropertyInfo(int32_t index, int32_t capacity, char16_t* name, int32_t* type, bool* readOnly,
                                        int32_t* id)
{
    // The player reports the flag as an integer and the script side wants a bool, so it passes
    // through a local. On failure readOnly is left untouched.
    int32_t flag = 0;
    if (!m_Info.GetPropertyInfo(index, capacity, name, type, &flag, id))
        return false;
    if (readOnly)
        *readOnly = flag != 0;
    return true;
}

void CPlayerInfoObject::GetProperty(int32_t id, IDynamicValue* value)
{
    if (!value)
        return;
    // The sink refers to the caller's value and to our wrapper without owning either, so it must
    // not be kept beyond this call.
    CValueSink sink(*value, m_Container.get());
    m_Info.GetProperty(id, sink);
}
