// What hosts a player (the window's player container): the player reports
// to it through these operations. Each does nothing by default, so a host
// overrides what it acts on.
#pragma once

#include <cstdint>

#include "foundation/text/CString.h"
#include "playback/player/RenderContext.h"
#include "playback/presentation/PlayerScriptInterfaces.h"

class INativeObject;

// Names the container and its version, for scripts.
class IPlayerContainerInfo {
public:
    virtual ~IPlayerContainerInfo() = default;
    // Writes the name, cut to capacity - 1 characters and terminated.
    virtual void GetName(int32_t capacity, char16_t* buffer) = 0;
    virtual double GetVersion() = 0;
};

class IPlayerHost {
public:
    // Notify codes.
    static constexpr int32_t kNotifyFrame = 2;
    static constexpr int32_t kNotifyPresentationActivated = 3;
    static constexpr int32_t kNotifyModal = 4;
    static constexpr int32_t kNotifyNoController = 5;
    static constexpr int32_t kNotifyCreated = 100;

    virtual ~IPlayerHost() = default;

    // Messages and questions for the user; a byte answer of 0 means no.
    virtual void Alert(const CString& /*text*/) {}
    virtual void Output(const CString& /*text*/) {}
    virtual void Beep() {}
    virtual uint8_t Confirm(const CString& /*text*/) { return 0; }
    // Fills the buffer with the answer, cut to capacity - 1 characters and terminated.
    virtual void Prompt(const CString& /*text*/, const CString& /*defaultText*/, int32_t /*capacity*/,
                        char16_t* /*buffer*/)
    {
    }
    virtual uint8_t Request(int32_t /*value*/) { return 0; }
    virtual void ExternalCommand(const CString& /*command*/, const CString& /*parameter*/) {}
    // A byte answer: whether the host took the request.
    virtual uint8_t Navigate(const CNavigateRequest& /*request*/) { return 0; }
    virtual void ReportScriptError(const CScriptErrorReport& /*report*/) {}
    virtual void Notify(int32_t /*code*/, int32_t /*value*/) {}
    // True with an object that names the container.
    virtual bool GetContainerInfo(IPlayerContainerInfo** /*info*/) { return false; }
    // True with the host's object for scripts, which the host keeps alive
    // while it hosts the player.
    virtual bool GetHostObject(INativeObject** /*object*/) { return false; }
    // The mouse position in window client pixels.
    virtual void GetMousePosition(int32_t& /*x*/, int32_t& /*y*/) {}
    virtual void SetCursor(int32_t /*cursor*/) {}
    // Whether the key (a script key code) is held down now; asked on the
    // player's control thread.
    virtual bool IsKeyDown(int32_t /*keyCode*/) { return false; }
    // Kinds: 1 started, 2 progress (percent), 3 complete, 4 failed ("error").
    virtual void OnLoadStatus(int32_t /*kind*/, const CString& /*text*/, int32_t /*value*/) {}
    // Statuses: 1 started, 2 playing again, 3 paused; the control thread
    // reports each change between playing and paused.
    static constexpr int32_t kStatusStarted = 1;
    static constexpr int32_t kStatusResumed = 2;
    static constexpr int32_t kStatusPaused = 3;
    virtual void SetStatus(int32_t /*status*/) {}
    virtual void OnError(uint32_t /*code*/, int32_t /*cause*/, const char16_t* /*text*/, const char16_t* /*file*/,
                         int32_t /*line*/, const char* /*detail*/)
    {
    }
    // The host chooses a renderer and hands it back through CPlayer::SetRendererInfo.
    virtual void NegotiateRenderer(const CRendererInfo& /*info*/) {}
    virtual void SetRenderer(const CRendererInfo& /*info*/) {}
};
