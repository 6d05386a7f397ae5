/*
 * Keeps the process-wide font lookup behind a mutex and answers face queries through whichever
 * lookup is installed at that moment.
 */
#include "foundation/settings/SystemFontLookup.h"

#include <mutex>

namespace {

std::mutex g_LookupLock;
std::shared_ptr<ISystemFontLookup> g_Lookup;

}  // namespace

void SetSystemFontLookup(std::shared_ptr<ISystemFontLookup> lookup)
{
    std::lock_guard<std::mutex> lock(g_LookupLock);
    g_Lookup = std::move(lookup);
}

bool FindSystemFontFile(const CString& faceName, CString& path, int32_t& faceIndex)
{
    path = CString();
    faceIndex = 0;
    std::shared_ptr<ISystemFontLookup> lookup;
    {
        // Only the pointer is copied under the lock: the search runs unlocked, and the copy keeps
        // the lookup alive if another thread replaces it meanwhile.
        std::lock_guard<std::mutex> lock(g_LookupLock);
        lookup = g_Lookup;
    }
    std::string found;
    int32_t index = 0;
    if (!lookup || faceName.IsEmpty() || !lookup->FindFontFile(faceName.ToUtf8(), found, index))
        return false;
    path = CString::FromAnsi(found.c_str());
    faceIndex = index;
    return true;
}
