// Describes the player, its container and its frame statistics to scripts
// (as the object "player"): a name, a version and eleven read-only
// properties, read on demand from the live frame record. Read on the control
// thread, where scripts run.
#pragma once

#include <cstdint>

#include "foundation/text/CString.h"

class CFrameRecord;
class IPlayerContainerInfo;

// Where a property read delivers its value (the script side implements it).
class IScriptValueSink {
public:
    virtual ~IScriptValueSink() = default;
    virtual void SetObject(IPlayerContainerInfo* object) = 0;
    virtual void SetText(const CString& text) = 0;
    virtual void SetWideText(const char16_t* text) = 0;
    virtual void SetFloat(float value) = 0;
    virtual void SetInteger(int32_t value) = 0;
};

class CPlayerInfo {
public:
    static constexpr int32_t kPropertyCount = 11;
    static constexpr int32_t kContainerNameChars = 512;

    virtual ~CPlayerInfo() = default;

    // Set together when the player enumerates its information objects.
    void SetContainer(IPlayerContainerInfo* container) { m_Container = container; }
    IPlayerContainerInfo* GetContainer() const { return m_Container; }
    void SetFrameRecord(const CFrameRecord* record) { m_FrameRecord = record; }

    // Writes "player", cut to capacity - 1 characters and terminated.
    virtual void GetName(int32_t capacity, char16_t* buffer);
    virtual double GetVersion() { return 3.5; }
    virtual int32_t GetPropertyCount() { return kPropertyCount; }
    // For 0..10: the name (cut like GetName), its type code, the read-only
    // flag and the index as id; false for other indexes.
    virtual bool GetPropertyInfo(int32_t index, int32_t capacity, char16_t* name, int32_t* typeCode, int32_t* flag,
                                 int32_t* id);
    virtual int32_t GetMethodCount() { return 0; }
    // No methods: false for every index.
    virtual bool GetMethodInfo(int32_t /*index*/, int32_t /*capacity*/, char16_t* /*name*/, int32_t* /*argumentCount*/,
                               int32_t* /*flag*/, int32_t* /*id*/)
    {
        return false;
    }
    // Every property is read-only: nothing changes. The value's form is the
    // script side's.
    virtual void SetProperty(int32_t /*id*/, const void* /*value*/) {}
    // Hands the property's value to the sink; nothing for an id outside
    // 0..10, and no statistic without a frame record.
    virtual void GetProperty(int32_t id, IScriptValueSink& sink);
    // No methods: does nothing.
    virtual void CallMethod(int32_t /*id*/, int32_t /*argumentCount*/, const void* /*arguments*/,
                            IScriptValueSink* /*result*/)
    {
    }

private:
    IPlayerContainerInfo* m_Container = nullptr;
    const CFrameRecord* m_FrameRecord = nullptr;
};
