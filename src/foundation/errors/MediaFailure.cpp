/*
 * Words the reason why media failed, from an error number, an HTTP status, the data's first bytes,
 * a limit or the exception being handled, and logs it beside its source.
 * MediaReasonOfCurrentFailure and IsCancelledFailure rethrow to see the exception's class, so both
 * belong inside a catch block.
 */
#include "foundation/errors/MediaFailure.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "foundation/errors/FailureText.h"
#include "foundation/errors/IOException.h"
#include "foundation/errors/Log.h"
#include "foundation/errors/ZVException.h"
#include "foundation/threads/Cancellation.h"

CString MediaReasonOfError(int error)
{
    // Zero, and a number the C library has no description for, come out as the bare number: "error
    // 0".
    const char* text = error != 0 ? ::strerrordesc_np(error) : nullptr;
    return text ? CString::FromAnsi(text) : CString::Formatted(u"error %ld", static_cast<int32_t>(error));
}

CString MediaReasonOfHttpStatus(int32_t status)
{
    return CString::Formatted(u"HTTP status %ld", status);
}

CString MediaReasonOfFormat(const CString& format)
{
    return CString::Formatted(u"a format it does not read: %s", format);
}

CString MediaReasonOfHead(const uint8_t* bytes, size_t count)
{
    // Tested first because all_of holds for an empty range, which would then be reported as text.
    if (count == 0)
        return CString(u"an empty file");
    // Printable text, tabs and line ends, and UTF-8 beyond ASCII.
    const bool text =
        std::all_of(bytes, bytes + count, [](uint8_t c) { return c >= 0x20 || c == '\t' || c == '\n' || c == '\r'; });
    return MediaReasonOfFormat(CString(text ? u"text" : u"data of no kind it knows"));
}

CString MediaReasonOfBound(int64_t needed, int64_t held, int64_t capacity)
{
    // The 64-bit counts go in as decimal strings, whose temporaries live until Formatted returns.
    return CString::Formatted(u"over the presentation's media bound: needs %S bytes, %S of %S in use",
                              std::to_string(needed).c_str(), std::to_string(held).c_str(),
                              std::to_string(capacity).c_str());
}

CString MediaReasonOfHeaderTime(int32_t limitMs)
{
    // A limit of 5000 reads "5 s"; 1500 is no whole number of seconds and stays "1500 ms".
    if (limitMs % 1000 == 0)
        return CString::Formatted(u"no media header within %ld s", limitMs / 1000);
    return CString::Formatted(u"no media header within %ld ms", limitMs);
}

CString MediaReasonOfCurrentFailure()
{
    try {
        throw;
    } catch (const CIOException& failure) {
        // The reason alone: "No such file or directory", not the class's name.
        if (failure.GetReason()[0] != '\0')
            return CString::FromAnsi(failure.GetReason());
        return CString(u"a read failed");
    } catch (const CZVExceptionClass& failure) {
        // What went wrong underneath (a server's status, a connection's
        // error) is the detail; the reason says what could not be done.
        if (failure.GetDetail()[0] != '\0') {
            const char* reason = failure.GetReason();
            if (reason && reason[0] != '\0')
                return CString::Formatted(u"%S: %S", reason, failure.GetDetail());
            return CString::FromAnsi(failure.GetDetail());
        }
        // Without a detail the text is the reason with the code, or the code alone.
        return FailureTextOf(failure);
    } catch (...) {
        return CurrentFailureText();
    }
}

bool IsCancelledFailure()
{
    // A cancelled current operation decides the answer before the exception is looked at, so
    // whatever failure it raised counts as cancelled.
    if (CCancellation::IsCurrentCancelled())
        return true;
    try {
        throw;
    } catch (const CIOException& failure) {
        // Compares characters rather than pointers, so equal text held at another address still
        // matches.
        return std::strcmp(failure.GetReason(), kCancelled) == 0;
    } catch (const CZVExceptionClass& failure) {
        return std::strcmp(failure.GetDetail(), kCancelled) == 0;
    } catch (...) {
        return false;
    }
}

void LogMediaFailure(uint32_t category, const char16_t* who, const CString& source, const CString& reason,
                     const char* file, int32_t line)
{
    // The file and line are the caller's, so the log entry points to where the failure was met and
    // not to this helper.
    LogMessage(1, file, line, category, u"%s ( %s ): %s", who, source, reason);
}
