#include "platform/CurlRedirectTarget.h"

namespace {

// Whether libcurl reads the text as a whole address when it is handed it.
bool ReadsAsAddress(const CCurlFunctions& curl, const char* text)
{
    CURLU* url = curl.url();
    const bool reads = url && curl.urlSet(url, CURLUPART_URL, text, 0) == CURLUE_OK;
    curl.urlCleanup(url);
    return reads;
}

}  // namespace

std::string ResolveRedirectTarget(const CCurlFunctions& curl, const std::string& base, const char* reference)
{
    CURLU* url = curl.url();
    if (!url)
        return std::string();
    std::string resolved;
    char* text = nullptr;
    // What resolving lets through (a blank in a user name, say) need not
    // read back: such a target is refused here rather than by the transfer.
    if (curl.urlSet(url, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        curl.urlSet(url, CURLUPART_URL, reference, CURLU_URLENCODE | CURLU_ALLOW_SPACE) == CURLUE_OK &&
        curl.urlGet(url, CURLUPART_URL, &text, 0) == CURLUE_OK && text && ReadsAsAddress(curl, text))
        resolved = text;
    curl.free(text);
    curl.urlCleanup(url);
    return resolved;
}
