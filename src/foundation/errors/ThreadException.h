// The exception of failed thread starts, joins and waits.
#pragma once

#include "foundation/errors/ZVException.h"
#include "foundation/text/CString.h"

class CThreadException : public CZevroException {
public:
    explicit CThreadException(const CString& message) : m_Message(message) {}
    const char16_t* GetText() const override { return m_Message.GetText(); }

private:
    CString m_Message;
};
