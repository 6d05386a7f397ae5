// The player's information object as scripts see it ("player"): an outside
// native object over CPlayerInfo, so the "2112" class publishes it like any
// other. Its container, when the host named one, is a member object with a
// name and a version and no properties of its own.
#pragma once

#include <memory>

#include "playback/presentation/NativeObject.h"

class CPlayerInfo;
class IPlayerContainerInfo;

class CPlayerInfoObject final : public INativeObject {
public:
    // The information object stays the player's; it outlives this one.
    explicit CPlayerInfoObject(CPlayerInfo& info);
    ~CPlayerInfoObject() override;
    CPlayerInfoObject(const CPlayerInfoObject&) = delete;
    CPlayerInfoObject& operator=(const CPlayerInfoObject&) = delete;

    void GetName(int32_t capacity, char16_t* buffer) override;
    float GetVersion() override;
    int32_t GetPropertyCount() override;
    bool GetPropertyInfo(int32_t index, int32_t capacity, char16_t* name, int32_t* type, bool* readOnly,
                         int32_t* id) override;
    int32_t GetFunctionCount() override { return 0; }
    bool GetFunctionInfo(int32_t, int32_t, char16_t*, int32_t*, int32_t*, const int32_t**) override { return false; }
    // Every property is read-only.
    void SetProperty(int32_t /*id*/, IDynamicValue* /*value*/) override {}
    void GetProperty(int32_t id, IDynamicValue* value) override;
    void CallFunction(const char16_t*, int32_t, CDynamicValue*, IDynamicValue*) override {}

private:
    class CContainerObject;
    CPlayerInfo& m_Info;
    std::unique_ptr<CContainerObject> m_Container;
};
