// A frame's option record: keys 1 to 25 with text values, filled from the
// command line, "startup.cfg" and the default presentation search, and merged
// into the one map the frame applies.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/text/CString.h"

enum OptionKey : int32_t {
    OPTION_FILE = 1,
    OPTION_WIDTH = 2,
    OPTION_HEIGHT = 3,
    OPTION_PWIDTH = 4,
    OPTION_PHEIGHT = 5,
    OPTION_SCALE = 6,
    OPTION_BORDERCOLOR = 7,
    OPTION_VIEW = 8,
    OPTION_QUIET = 9,
    OPTION_DISABLE_EXIT = 10,
    OPTION_DISABLE_SWITCH = 11,
    OPTION_DISABLE_SPLASH = 12,
    OPTION_DISABLE_PLUGINS = 13,
    OPTION_DISABLE_PWNDS = 14,
    OPTION_COOP = 16,
    OPTION_RENDERER = 17,
    OPTION_GL_OFF = 18,
    OPTION_DX7_OFF = 19,
    OPTION_SW_OFF = 20,
    OPTION_TEST = 21,
    OPTION_SPEEDTEST = 23,
    OPTION_SPEEDTEST_URL = 24,
    OPTION_LOADDURATION = 25,
};

class COptionMap {
public:
    static constexpr int32_t kFirstKey = 1;
    static constexpr int32_t kLastKey = 25;

    // Validates the value for the key and stores it, replacing (and moving to
    // the end) an earlier pair of the key. A value that fails its check is
    // dropped and the key keeps what it had; false then. The narrow text is
    // UTF-8.
    bool Set(int32_t key, const std::string& value);
    bool Set(int32_t key, const CString& value);
    // The value, empty when the key is absent.
    CString Get(int32_t key) const;
    bool Has(int32_t key) const;
    // Set for every pair of the other map, in its order.
    void Merge(const COptionMap& other);

    const std::vector<std::pair<int32_t, CString>>& GetPairs() const { return m_Pairs; }
    bool IsEmpty() const { return m_Pairs.empty(); }

private:
    std::vector<std::pair<int32_t, CString>> m_Pairs;
};

// The checks the map and the applying frame share.
bool IsDigitsOnly(const std::u16string& text);
// ASCII letters folded; true when the text is one of the words.
bool IsOneOfWords(const std::u16string& text, const std::vector<const char*>& words);
