// A version of four numbers (major, minor, build, revision), its
// "%ld.%ld.%ld.%ld" text and its order.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "foundation/text/CString.h"

class CModuleVersion {
public:
    CModuleVersion() = default;
    CModuleVersion(uint32_t major, uint32_t minor, uint32_t build, uint32_t revision)
        : m_Numbers{major, minor, build, revision}
    {
    }
    virtual ~CModuleVersion() = default;

    // Up to four dot-separated parts, each read like atoi; an empty part
    // stays 0 and still counts; parts past the fourth are ignored; the text
    // is taken up to 259 characters.
    void SetFromText(const std::string& text);
    CString ToString() const;
    // Numbers compared in order, unsigned.
    bool IsLess(const CModuleVersion& other) const { return m_Numbers < other.m_Numbers; }
    bool IsDifferent(const CModuleVersion& other) const { return m_Numbers != other.m_Numbers; }

    uint32_t GetMajor() const { return m_Numbers[0]; }
    uint32_t GetMinor() const { return m_Numbers[1]; }
    uint32_t GetBuild() const { return m_Numbers[2]; }
    uint32_t GetRevision() const { return m_Numbers[3]; }

private:
    std::array<uint32_t, 4> m_Numbers{};
};

// Four numbers separated by "." or, failing that, by ","; false unless all
// four are there.
bool ParseVersionText(const std::string& text, uint32_t& major, uint32_t& minor, uint32_t& build, uint32_t& revision);
