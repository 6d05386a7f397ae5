#include "shell/frame/NavigateRequest.h"

#include "foundation/errors/Log.h"
#include "foundation/files/DesktopLauncher.h"
#include "shell/frame/LaunchGate.h"

bool OpenNavigateRequest(const CNavigateRequest& request, const std::shared_ptr<CLaunchGate>& gate)
{
    // The browser's window name, post data and headers have no carrier in a
    // launcher request; the address alone is opened.
    if (!IsNavigableAddress(request.url))
        return false;
    if (!gate)
        return OpenInDesktop(request.url);
    const uint64_t flight = gate->TryBegin();
    if (flight == 0) {
        ZV_LOG(LOG_PLAYER, u"PLAYER: navigate to %s dropped: one launch at a time, one a second", request.url);
        return false;
    }
    // The launcher may end after the frame: the gate is only reached while it lives.
    const std::weak_ptr<CLaunchGate> landing = gate;
    return OpenInDesktopUntilEnded(request.url, [landing, flight] {
        if (const std::shared_ptr<CLaunchGate> alive = landing.lock())
            alive->Land(flight);
    });
}
