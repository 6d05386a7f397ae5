#include "foundation/errors/FailureText.h"

#include <exception>

CString FailureTextOf(const CZVExceptionClass& failure)
{
    const char* reason = failure.GetReason();
    if (reason == nullptr || reason[0] == '\0')
        return CString::Formatted(u"0x%08X", failure.GetCode());
    return CString::Formatted(u"%S (0x%08X)", reason, failure.GetCode());
}

CString CurrentFailureText()
{
    try {
        throw;
    } catch (const CZVExceptionClass& failure) {
        return FailureTextOf(failure);
    } catch (const CZevroException& failure) {
        return CString(failure.GetText());
    } catch (const std::exception& failure) {
        return CString::FromAnsi(failure.what());
    } catch (...) {
        return CString(u"an unknown failure");
    }
}
