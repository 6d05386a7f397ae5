/*
 * Opens DejaVu faces one at a time through the shared font library and checks both names derived
 * from each: the bare family, and the catalogue name, which adds the style unless that is
 * "Regular".
 */
#include "media/fonts/FaceNames.h"

#include <gtest/gtest.h>

#include "media/fonts/FontLibrary.h"
#include "media/fonts/FontTestSupport.h"

namespace {

TEST(FaceNames, FamilyFromTheNamingTableAndStyleUnlessRegular)
{
    const struct {
        const char* file;
        const char16_t* native;
        const char16_t* catalogued;
    } cases[] = {
        {"DejaVuSans.ttf", u"DejaVu Sans", u"DejaVu Sans Book"},
        {"DejaVuSans-Bold.ttf", u"DejaVu Sans", u"DejaVu Sans Bold"},
        {"DejaVuSansMono.ttf", u"DejaVu Sans Mono", u"DejaVu Sans Mono Book"},
        {"DejaVuSerif-BoldItalic.ttf", u"DejaVu Serif", u"DejaVu Serif Bold Italic"},
        {"DejaVuMathTeXGyre.ttf", u"DejaVu Math TeX Gyre", u"DejaVu Math TeX Gyre"},  // style "Regular"
    };
    CFontLibrary& library = CFontLibrary::Get();
    for (const auto& c : cases) {
        auto* face = library.OpenFace(fonttest::DejaVuPath(c.file), 0);
        ASSERT_NE(face, nullptr) << c.file;
        EXPECT_EQ(GetNativeFamilyName(face).ToU16String(), c.native) << c.file;
        // The file name passed here appears in no expected result, since each of these faces
        // supplies a family name of its own.
        EXPECT_EQ(GetCatalogueFaceName(face, CString(u"file.ttf")).ToU16String(), c.catalogued) << c.file;
        library.CloseFace(face);
    }
}

}  // namespace
