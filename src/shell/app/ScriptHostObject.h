// The frame's object for presentation scripts, "ZevroMediaPlayer": "exit"
// closes the frame window, "launch" starts another program. Its calls come
// on the player's control thread; the window work goes to the frame.
//
// Whether "launch" may start a program is the origin policy's answer for
// the presentation the frame opened: the program's own (projector) starts it
// at once, any other only after the user allowed it in the program's own
// box, asked at each call; with no presentation opened nothing starts.
// A program allowed starts through the frame's launch gate, as the
// presentation's navigations do: one at a time, one a second at most.
// Programs start directly with their words as arguments, never through a
// shell.
#pragma once

#include <memory>
#include <mutex>

#include "foundation/text/CString.h"
#include "playback/presentation/NativeObject.h"

class CLaunchGate;
class COriginPolicy;

// What the host object needs of its frame.
class IScriptHostFrame {
public:
    virtual ~IScriptHostFrame() = default;
    // Closes the frame even when exiting is switched off.
    virtual void PostPresentationExit() = 0;
    // The gate every program the frame's presentation starts goes through.
    virtual std::shared_ptr<CLaunchGate> GetLaunches() = 0;
};

class CScriptHostObject final : public INativeObject {
public:
    // A command line keeps this many characters.
    static constexpr int32_t kCommandLimit = 259;

    explicit CScriptHostObject(IScriptHostFrame& frame) : m_Frame(frame) {}

    // The policy of the presentation the frame opened (any thread).
    void SetOriginPolicy(std::shared_ptr<COriginPolicy> policy);
    std::shared_ptr<COriginPolicy> GetOriginPolicy() const;

    void GetName(int32_t capacity, char16_t* buffer) override;
    float GetVersion() override { return 3.5f; }
    int32_t GetPropertyCount() override { return 0; }
    bool GetPropertyInfo(int32_t, int32_t, char16_t*, int32_t*, bool*, int32_t*) override { return false; }
    int32_t GetFunctionCount() override { return 2; }
    bool GetFunctionInfo(int32_t index, int32_t capacity, char16_t* name, int32_t* resultType, int32_t* argumentCount,
                         const int32_t** argumentTypes) override;
    void SetProperty(int32_t, IDynamicValue*) override {}
    void GetProperty(int32_t, IDynamicValue*) override {}
    void CallFunction(const char16_t* name, int32_t argumentCount, CDynamicValue* arguments,
                      IDynamicValue* result) override;

private:
    void Launch(const CString& commandLine);

    IScriptHostFrame& m_Frame;
    mutable std::mutex m_PolicyLock;
    std::shared_ptr<COriginPolicy> m_OriginPolicy;
};
