/*
 * Builds the exception in place, copying texts into its fixed arrays. Both constructors store the
 * file name, cut to fit, and leave the rest to Fill, which also captures the stack.
 */
#include "foundation/errors/ZVException.h"

void CZVExceptionClass::Fill(int32_t line, uint32_t code, int32_t cause, const char* reason)
{
    m_Reason = reason ? reason : "";
    m_Code = code;
    m_Cause = cause;
    m_Line = line;
    m_SubCode = 0;
    m_Message[0] = 0;
    m_Detail[0] = 0;
    // Taken during construction, so the stack shows where the object was built.
    m_Stack.Capture();
}

void CZVExceptionClass::SetDetail(const char* detail)
{
    int n = 0;
    for (; detail && detail[n] && n < kDetailBytes - 1; ++n)
        m_Detail[n] = detail[n];
    m_Detail[n] = 0;
}

CZVExceptionClass::CZVExceptionClass(const char16_t* file, int32_t line, uint32_t code, int32_t cause,
                                     const char* reason)
{
    int n = 0;
    for (; file && file[n] && n < kFileChars - 1; ++n)
        m_File[n] = file[n];
    m_File[n] = 0;
    Fill(line, code, cause, reason);
}

CZVExceptionClass::CZVExceptionClass(const char* file, int32_t line, uint32_t code, int32_t cause, const char* reason)
{
    // Source paths are ASCII; bytes are widened as the narrow string rule does.
    int n = 0;
    // The sign is carried over: byte 0xE9 becomes 0xFFE9, whether or not plain char is signed.
    for (; file && file[n] && n < kFileChars - 1; ++n)
        m_File[n] = static_cast<char16_t>(static_cast<signed char>(file[n]) & 0xFFFF);
    m_File[n] = 0;
    Fill(line, code, cause, reason);
}
