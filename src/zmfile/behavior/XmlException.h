// The failure of the XML reader. Callers that absorb other failures let this
// one pass, so that a broken document reaches whoever asked for it.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

class CXMLException : public std::runtime_error {
public:
    explicit CXMLException(const std::string& message, int32_t line = 0) : std::runtime_error(message), m_Line(line) {}
    // The document line the reader stopped at; 0 when unknown.
    int32_t GetLine() const { return m_Line; }

private:
    int32_t m_Line;
};
