/*
 * Chooses a family name for a FreeType face and builds the catalogue name from it.
 * GetNativeFamilyName walks the naming table, lets RankOf order the records and DecodeName turn
 * them into UTF-16. GetCatalogueFaceName looks at the face's character maps to choose between that
 * name and FreeType's own family_name, falls back to the file name, and then appends the style.
 */
#include "media/fonts/FaceNames.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

#include <string>

#include "media/fonts/CodePages.h"

namespace {

bool DecodeUtf16BigEndian(const FT_SfntName& name, std::u16string& text)
{
    // The bytes 00 41 give U+0041. An odd last byte is ignored, so five bytes give two units.
    text.clear();
    for (FT_UInt i = 0; i + 1 < name.string_len; i += 2)
        text.push_back(static_cast<char16_t>((name.string[i] << 8) | name.string[i + 1]));
    return true;
}

// Big5 and GBK names are stored in 16-bit units whose high byte is zero for
// single-byte characters; the zeros are dropped before decoding.
bool DecodeDoubleByte(const FT_SfntName& name, uint32_t codePage, std::u16string& text)
{
    // The bytes 00 41 A4 A4 become 41 A4 A4, which is the plain multibyte form DecodeCodePage
    // expects.
    std::string bytes;
    for (FT_UInt i = 0; i < name.string_len; ++i) {
        if (name.string[i] != 0)
            bytes.push_back(static_cast<char>(name.string[i]));
    }
    return DecodeCodePage(bytes, codePage, text);
}

bool DecodeName(const FT_SfntName& name, std::u16string& text)
{
    // The platform is tested first because an encoding number has a meaning only within its
    // platform.
    if (name.platform_id == TT_PLATFORM_APPLE_UNICODE)
        return DecodeUtf16BigEndian(name, text);
    if (name.platform_id != TT_PLATFORM_MICROSOFT)
        return false;
    switch (name.encoding_id) {
        case TT_MS_ID_SYMBOL_CS:
        case TT_MS_ID_UNICODE_CS:
        case TT_MS_ID_UCS_4:
            return DecodeUtf16BigEndian(name, text);
        case TT_MS_ID_BIG_5:
            return DecodeDoubleByte(name, kCodePageBig5, text);
        case TT_MS_ID_PRC:
            return DecodeDoubleByte(name, kCodePageGbk, text);
        // Other Microsoft encodings are refused, which makes the scan pass over the record and go
        // on to the next.
        default:
            return false;
    }
}

// Lower is better; -1 for records that are not a family name we can use.
int RankOf(const FT_SfntName& name)
{
    if (name.name_id != TT_NAME_ID_FONT_FAMILY)
        return -1;
    if (name.platform_id == TT_PLATFORM_MICROSOFT)
        return name.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES ? 0 : 1;
    return name.platform_id == TT_PLATFORM_APPLE_UNICODE ? 2 : -1;
}

bool IsUsable(const CString& text)
{
    // A single "?" anywhere rejects the whole name, as does an empty one.
    return !text.IsEmpty() && text.Find(CString(u"?")) == kNotFound;
}

CString FamilyName(FT_Face face)
{
    return face->family_name ? CString::FromAnsi(face->family_name) : CString();
}

}  // namespace

CString GetNativeFamilyName(FT_FaceRec_* face)
{
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    int bestRank = -1;
    std::u16string best;
    // Rank 0 cannot be beaten, so the scan ends as soon as such a record has been decoded.
    for (FT_UInt i = 0; i < count && bestRank != 0; ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) != 0)
            continue;
        const int rank = RankOf(name);
        std::u16string text;
        // Among equal ranks the first record that decodes wins. With ranks 2, 1, 1, 0 the best
        // moves from 2 to 1, skips the second 1 and ends at 0. A better record that fails to
        // decode leaves the earlier best in place.
        if (rank < 0 || (bestRank >= 0 && rank >= bestRank) || !DecodeName(name, text) || text.empty())
            continue;
        bestRank = rank;
        best = std::move(text);
    }
    return CString(best);
}

CString GetCatalogueFaceName(FT_FaceRec_* face, const CString& fileName)
{
    // The starting "?" fails IsUsable, so a face with none of the maps tested below ends up with
    // its file name.
    CString family(u"?");
    if (face->charmap && face->charmap->encoding == FT_ENCODING_UNICODE) {
        family = GetNativeFamilyName(face);
        if (!IsUsable(family))
            family = FamilyName(face);
    } else {
        // The first Big5, GBK or symbol map decides; maps after it are not looked at.
        for (FT_Int i = 0; i < face->num_charmaps; ++i) {
            const FT_Encoding encoding = face->charmaps[i]->encoding;
            if (encoding == FT_ENCODING_BIG5 || encoding == FT_ENCODING_PRC) {
                family = GetNativeFamilyName(face);
                break;
            }
            if (encoding == FT_ENCODING_MS_SYMBOL) {
                family = FamilyName(face);
                break;
            }
        }
    }
    if (!IsUsable(family))
        family = fileName;
    CString style = face->style_name ? CString::FromAnsi(face->style_name) : CString();
    // The lower-case copy serves the comparison only, and the appended style keeps its own case:
    // "Arial" with "Bold" gives "Arial Bold", with "REGULAR" just "Arial".
    CString lowerStyle = style;
    lowerStyle.MakeLower();
    if (!style.IsEmpty() && !lowerStyle.EqualsWide(u"regular"))
        family += CString(u" ") + style;
    return family;
}
