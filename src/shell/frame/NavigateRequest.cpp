#include "shell/frame/NavigateRequest.h"

#include "foundation/files/DesktopLauncher.h"

bool OpenNavigateRequest(const CNavigateRequest& request)
{
    // The browser's window name, post data and headers have no carrier in a
    // launcher request; the address alone is opened.
    if (!IsNavigableAddress(request.url))
        return false;
    return OpenInDesktop(request.url);
}
