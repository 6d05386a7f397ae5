/*
 * Opens libcurl at run time, looks up by name each function the transport calls, and runs the
 * library's global set-up once they are all there. The work happens inside the initializer of a
 * static, so callers share one table, and a failure is kept as well: later calls return the same
 * null without trying again.
 */
#include "platform/CurlLibrary.h"

#include <vector>

#include "platform/SharedLibraries.h"

const CCurlFunctions* Curl()
{
    static const CCurlFunctions* const functions = []() -> const CCurlFunctions* {
        static const char* const kLibrary[] = {"libcurl.so.4"};
        const std::vector<void*> libraries = OpenSharedLibraries(kLibrary);
        if (libraries.empty())
            return nullptr;
        // Static, because the pointer returned below must outlive this lambda. A table filled only
        // in part stays hidden: null is returned instead.
        static CCurlFunctions found;
        auto find = [&libraries](auto& function, const char* name) {
            return FindSharedFunction(libraries, name, function);
        };
        const bool all =
            find(found.easyInit, "curl_easy_init") && find(found.easyCleanup, "curl_easy_cleanup") &&
            find(found.easySetopt, "curl_easy_setopt") && find(found.easyGetinfo, "curl_easy_getinfo") &&
            find(found.easyPause, "curl_easy_pause") && find(found.easyStrerror, "curl_easy_strerror") &&
            find(found.easyHeader, "curl_easy_header") && find(found.multiInit, "curl_multi_init") &&
            find(found.multiCleanup, "curl_multi_cleanup") && find(found.multiAddHandle, "curl_multi_add_handle") &&
            find(found.multiRemoveHandle, "curl_multi_remove_handle") &&
            find(found.multiPerform, "curl_multi_perform") && find(found.multiPoll, "curl_multi_poll") &&
            find(found.multiWakeup, "curl_multi_wakeup") && find(found.multiInfoRead, "curl_multi_info_read") &&
            find(found.slistAppend, "curl_slist_append") && find(found.slistFreeAll, "curl_slist_free_all") &&
            find(found.url, "curl_url") && find(found.urlCleanup, "curl_url_cleanup") &&
            find(found.urlSet, "curl_url_set") && find(found.urlGet, "curl_url_get") && find(found.free, "curl_free");
        // Kept out of the table, since it is called only here, and only after every other function
        // was found.
        decltype(&::curl_global_init) globalInit = nullptr;
        if (!all || !find(globalInit, "curl_global_init") || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            return nullptr;
        return &found;
    }();
    return functions;
}
