// The player's link to its host: forwards every operation unchanged and does
// nothing (answering 0) while no host is set. The control thread reads the
// host while the window's thread may set it, so the pointer is atomic.
#pragma once

#include <atomic>

#include "playback/player/PlayerHost.h"

// Passes the player's reports and questions to whichever host is set, and stands in for a host
// when none is. Each operation loads the pointer once and uses that one copy for both the null
// test and the call, so a Set on another thread cannot turn the pointer null between the two. The
// link does not own the host and takes no lock: Set does not wait for calls already under way, so
// a replaced host has to outlive them.
class CPlayerHostLink {
public:
    // The release store pairs with the acquire load in Get: a thread that sees the new pointer
    // also sees what was written to the host before Set.
    void Set(IPlayerHost* host) { m_Host.store(host, std::memory_order_release); }
    IPlayerHost* Get() const { return m_Host.load(std::memory_order_acquire); }

    void Alert(const CString& text)
    {
        if (IPlayerHost* host = Get())
            host->Alert(text);
    }
    void Output(const CString& text)
    {
        if (IPlayerHost* host = Get())
            host->Output(text);
    }
    void Beep()
    {
        if (IPlayerHost* host = Get())
            host->Beep();
    }
    uint8_t Confirm(const CString& text)
    {
        IPlayerHost* host = Get();
        // Without a host the answer is 0, the same no that a host's default gives.
        return host ? host->Confirm(text) : 0;
    }
    void Prompt(const CString& text, const CString& defaultText, int32_t capacity, char16_t* buffer)
    {
        // Without a host the buffer stays untouched, so the caller must have put a valid string
        // there first.
        if (IPlayerHost* host = Get())
            host->Prompt(text, defaultText, capacity, buffer);
    }
    uint8_t Request(int32_t value)
    {
        IPlayerHost* host = Get();
        return host ? host->Request(value) : 0;
    }
    void ExternalCommand(const CString& command, const CString& parameter)
    {
        if (IPlayerHost* host = Get())
            host->ExternalCommand(command, parameter);
    }
    uint8_t Navigate(const CNavigateRequest& request)
    {
        IPlayerHost* host = Get();
        return host ? host->Navigate(request) : 0;
    }
    void ReportScriptError(const CScriptErrorReport& report)
    {
        if (IPlayerHost* host = Get())
            host->ReportScriptError(report);
    }
    void Notify(int32_t code, int32_t value)
    {
        if (IPlayerHost* host = Get())
            host->Notify(code, value);
    }
    bool GetContainerInfo(IPlayerContainerInfo** info)
    {
        IPlayerHost* host = Get();
        // On false nothing was written through info here; the caller must not read it.
        return host ? host->GetContainerInfo(info) : false;
    }
    void GetMousePosition(int32_t& x, int32_t& y)
    {
        // Without a host x and y keep the caller's values, so callers set them beforehand.
        if (IPlayerHost* host = Get())
            host->GetMousePosition(x, y);
    }
    bool IsKeyDown(int32_t keyCode)
    {
        IPlayerHost* host = Get();
        return host ? host->IsKeyDown(keyCode) : false;
    }
    void SetCursor(int32_t cursor)
    {
        if (IPlayerHost* host = Get())
            host->SetCursor(cursor);
    }
    void OnLoadStatus(int32_t kind, const CString& text, int32_t value)
    {
        if (IPlayerHost* host = Get())
            host->OnLoadStatus(kind, text, value);
    }
    void SetStatus(int32_t status)
    {
        if (IPlayerHost* host = Get())
            host->SetStatus(status);
    }
    void OnError(uint32_t code, int32_t cause, const char16_t* text, const char16_t* file, int32_t line,
                 const char* detail)
    {
        if (IPlayerHost* host = Get())
            host->OnError(code, cause, text, file, line, detail);
    }
    void NegotiateRenderer(const CRendererInfo& info)
    {
        if (IPlayerHost* host = Get())
            host->NegotiateRenderer(info);
    }
    void SetRenderer(const CRendererInfo& info)
    {
        if (IPlayerHost* host = Get())
            host->SetRenderer(info);
    }

private:
    std::atomic<IPlayerHost*> m_Host{nullptr};
};
