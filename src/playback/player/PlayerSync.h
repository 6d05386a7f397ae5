// A player without a control thread, for a host that drives it from its own
// thread: every command runs its handler at once on the calling thread, and
// frames come only when the host steps. The host calls it from one thread at
// a time; the player takes no controller lock and has no thread of its own.
//
// With no controller, the play state is "not playing" (3, or 4 after a
// failure), painting always draws while frames are wanted, and events for
// presentations (input, commands, load events) reach only the host, as
// Notify (5, event id).
#pragma once

#include "foundation/errors/ClassInfo.h"
#include "playback/player/Player.h"

class CPlayerSync : public CPlayer {
public:
    explicit CPlayerSync(const CPlayerServiceBundle& services = CPlayerServiceBundle());
    ~CPlayerSync() override;

    // The player's own steps; true even when one failed (the failure is
    // reported to the host as usual).
    bool OnCreate(int32_t ignored, IPlayerHost* host, CInputStream* builtInStream) override;
    // Opens the render context at once. A null rectangle, and a context that
    // does not open, raise to the caller.
    bool AttachWindow(WindowHandle window, const CPixelRect* rect) override;
    // Nothing to start, stop, pause or play: each answers true.
    bool StartController() override { return true; }
    bool StopClient() override { return true; }
    bool DoPause() override { return true; }
    bool Play() override { return true; }
    // One frame, now.
    void Step() override;
    // Makes the render context at once; a failure raises to the caller.
    bool WaitForController() override;
    void CreateController() override {}
    void DestroyController() override {}

    // The thread that made the player.
    uint32_t GetCreatingThread() const { return GetControllerStartResult(); }

protected:
    bool PostCommand(int32_t command, intptr_t parameter) override;
    bool RunCommandAndWait(int32_t command, CCommandWait& wait, intptr_t parameter) override;
    bool RunOnControlThread(const std::function<void()>& work,
                            int32_t waitMilliseconds = CConditional::kInfinite) override;

private:
    CInstanceCounter<g_ClassInfo_CPlayerSync, CPlayerSync> m_Instance;
};
