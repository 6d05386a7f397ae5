#include "shell/frame/NavigateRequest.h"

#include "foundation/files/DesktopLauncher.h"
#include "shell/frame/LaunchGate.h"

bool OpenNavigateRequest(const CNavigateRequest& request, const std::shared_ptr<CLaunchGate>& gate)
{
    // The browser's window name, post data and headers have no carrier in a
    // launcher request; the address alone is opened.
    if (!IsNavigableAddress(request.url))
        return false;
    return StartThroughGate(gate, CString(u"navigate to ") + request.url, [&](std::function<void()> landed) {
        return OpenInDesktopUntilEnded(request.url, std::move(landed));
    });
}
