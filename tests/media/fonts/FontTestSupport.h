// The DejaVu faces of fonts-dejavu-core and -extra (scripts/install-deps.sh) that the font
// tests open, and a face with hand-made glyphs for exact layouts.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "media/fonts/FontFace.h"

namespace fonttest {

inline const std::string kDejaVuFolder = "/usr/share/fonts/truetype/dejavu/";

inline CString DejaVuPath(const std::string& file)
{
    return CString::FromAnsi((kDejaVuFolder + file).c_str());
}

// Opens DejaVu Sans at the size; the test fails when it does not open.
inline void OpenDejaVuSans(CFontFace& face, float points = 24.0f)
{
    ASSERT_TRUE(face.OpenFromFile(DejaVuPath("DejaVuSans.ttf"), 0));
    ASSERT_TRUE(face.SetSize(points));
}

// Replaces the face's glyphs by hand-made ones of the given advances (0 for a
// space, 10 for a line feed): the face owns them from here on.
inline void SetHandMadeGlyphs(CFontFace& face, const std::u16string& codes, int32_t advance = 10)
{
    face.GetGlyphs().DeleteAll();
    for (char16_t code : codes) {
        auto* glyph = new CGlyph;
        glyph->SetCharCode(code);
        glyph->SetAdvance(advance);
        glyph->SetBox({0, 0, advance, 10});
        face.GetGlyphs().Append(glyph);
    }
}

}  // namespace fonttest
