/*
 * Settles what a command's parameter holds once the command has run or been dropped. A waiting
 * caller gets its result flags and then the signal, a heap copy is deleted, and a plain value such
 * as a presentation id needs nothing.
 */
#include "playback/player/PlayerCommands.h"

namespace {

void Finish(CCommandWait* wait, bool handled, bool failed)
{
    if (!wait)
        return;
    wait->handled = handled;
    // A discarded command also counts as failed: handled false gives failed true, whatever was
    // passed in.
    wait->failed = failed || !handled;
    // The last touch: the waiting caller may free the wait at once.
    wait->done.Signal();
}

}  // namespace

void ReleaseCommandParameter(int32_t command, intptr_t parameter, bool handled, bool failed)
{
    switch (command) {
        case kCommandPaint:
        case kCommandCreateRenderContext:
            Finish(reinterpret_cast<CCommandWait*>(parameter), handled, failed);
            break;
        case kCommandAttachWindow:
            if (parameter)
                Finish(&reinterpret_cast<CAttachRequest*>(parameter)->wait, handled, failed);
            break;
        case kCommandRunOnControlThread:
            if (auto* call = reinterpret_cast<CControlThreadCall*>(parameter)) {
                Finish(&call->wait, handled, failed);
                // Must follow the signal, since letting go may free the call together with the
                // wait inside it.
                call->LetGo();
            }
            break;
        case kCommandSetViewRect:
        case kCommandSetViewportRect:
            delete reinterpret_cast<CPixelRect*>(parameter);
            break;
        case kCommandSetViewOffset:
            delete reinterpret_cast<CViewOffset*>(parameter);
            break;
        case kCommandEvent:
            delete reinterpret_cast<CPlayerEventRecord*>(parameter);
            break;
        default:
            break;
    }
}
