/*
 * Turns an exception into one line of text for a log. CurrentFailureText rethrows the exception
 * being handled to find its class, then hands the two classes that carry a reason to their
 * FailureTextOf overload. Parts the thrower left empty drop out together with their separators.
 */
#include "foundation/errors/FailureText.h"

#include <exception>

CString FailureTextOf(const CZVExceptionClass& failure)
{
    const char* reason = failure.GetReason();
    const char* detail = failure.GetDetail();
    const bool hasReason = reason != nullptr && reason[0] != '\0';
    if (detail[0] != '\0') {
        if (hasReason)
            return CString::Formatted(u"%S: %S (0x%08X)", reason, detail, failure.GetCode());
        return CString::Formatted(u"%S (0x%08X)", detail, failure.GetCode());
    }
    if (!hasReason)
        return CString::Formatted(u"0x%08X", failure.GetCode());
    return CString::Formatted(u"%S (0x%08X)", reason, failure.GetCode());
}

CString FailureTextOf(const CIOException& failure)
{
    if (failure.GetReason()[0] == '\0')
        return CString(failure.GetText());
    return CString::Formatted(u"%s: %S", failure.GetText(), failure.GetReason());
}

CString CurrentFailureText()
{
    // The rethrow ends the program when no exception is being handled. CIOException has to stand
    // before its base CZevroException, whose handler would drop the reason.
    try {
        throw;
    } catch (const CZVExceptionClass& failure) {
        return FailureTextOf(failure);
    } catch (const CIOException& failure) {
        return FailureTextOf(failure);
    } catch (const CZevroException& failure) {
        return CString(failure.GetText());
    } catch (const std::exception& failure) {
        return CString::FromAnsi(failure.what());
    } catch (...) {
        return CString(u"an unknown failure");
    }
}
