// The commands a player posts to its own control thread, and what their
// parameters carry. A command whose caller waits carries a CCommandWait on
// the caller's stack (or, for work run on the thread, in a call the caller
// and the command share): the caller waits only when the post succeeded, and
// the handler, or the discard of a command never handled, always signals it.
// Copies made for a command (rectangles, offsets, event records) are freed by
// the handler or the discard.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>

#include "components/traversal/PixelRect.h"
#include "foundation/threads/Conditional.h"
#include "playback/player/RenderContext.h"
#include "properties/events/Event.h"

enum EPlayerCommand : int32_t {
    kCommandPaint = 2,                   // CCommandWait* or null
    kCommandSetViewRect = 3,             // CPixelRect* copy
    kCommandRestartPresentation = 5,     // none
    kCommandSetActivePresentation = 6,   // presentation id
    kCommandAttachWindow = 7,            // CAttachRequest*
    kCommandSetFitToWindow = 8,          // none
    kCommandRecreateAndLayout = 9,       // none
    kCommandCreateRenderContext = 10,    // CCommandWait*
    kCommandDestroyRenderContext = 11,   // none
    kCommandSetViewportRect = 12,        // CPixelRect* copy
    kCommandSetViewOffset = 13,          // CViewOffset* copy
    kCommandRecreateRenderContext = 14,  // none
    kCommandSetRendererInfo = 15,        // none
    kCommandEvent = 16,                  // CPlayerEventRecord*
    kCommandDestroyPresentation = 17,    // presentation id
    // Runs a caller's work on the control thread, which owns the
    // presentations and the render context.
    kCommandRunOnControlThread = 18,  // CControlThreadCall*
};

struct CCommandWait {
    CConditional done;
    bool handled = false;  // false: discarded, never run
    bool failed = false;
};

struct CAttachRequest {
    CCommandWait wait;
    WindowHandle window = 0;
    CPixelRect rect;
};

struct CViewOffset {
    int32_t x = 0;
    int32_t y = 0;
};

// An event for a presentation, on its way to the control thread.
struct CPlayerEventRecord {
    CEvent event;
    int32_t presentationId = 0;
};

// Made by the caller, which may stop waiting for it: the caller and the
// command each let go of it once, and the last one frees it.
struct CControlThreadCall {
    CCommandWait wait;
    std::function<void()> work;
    std::exception_ptr error;
    std::atomic<int> holders{2};

    void LetGo()
    {
        if (holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
};

// Frees or signals what the parameter of a command holds: the command was
// handled (or failed, with failed set) or will never be.
void ReleaseCommandParameter(int32_t command, intptr_t parameter, bool handled, bool failed);
