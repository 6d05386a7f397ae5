/*
 * Answers a face name with a font file and face index by asking fontconfig in two ways: the whole
 * name goes to the matcher as a family, and if that fails, each split at a space is looked up as
 * family and style among the listed fonts. The matcher may offer a substitute, so its answer
 * counts only after a check against the wanted name. The first question loads the configuration,
 * which later ones share under one mutex held for the whole lookup. The output arguments are
 * written only when a face passes every check.
 */
#include "platform/FontconfigFontLookup.h"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <mutex>
#include <string_view>

namespace {

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
struct ObjectSetDeleter {
    void operator()(FcObjectSet* set) const { FcObjectSetDestroy(set); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;
using FontSetPtr = std::unique_ptr<FcFontSet, FontSetDeleter>;
using ObjectSetPtr = std::unique_ptr<FcObjectSet, ObjectSetDeleter>;

// Folds only ASCII A to Z, whatever the locale. Other bytes of a UTF-8 name must match exactly, so
// an accented capital differs from its small letter.
bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y)
            return false;
    }
    return true;
}

bool IsOutline(const FcPattern* pattern)
{
    // A pattern that does not state the property counts as no outline font.
    FcBool outline = FcFalse;
    return FcPatternGetBool(pattern, FC_OUTLINE, 0, &outline) == FcResultMatch && outline;
}

// Whether one of the pattern's values of object equals text, ignoring case.
bool HasString(const FcPattern* pattern, const char* object, std::string_view text)
{
    FcChar8* value = nullptr;
    // A font can carry several names for one property; the first index without a string ends the
    // list. The strings belong to the pattern and are not freed here.
    for (int i = 0; FcPatternGetString(pattern, object, i, &value) == FcResultMatch; ++i)
        if (EqualsIgnoringCase(reinterpret_cast<const char*>(value), text))
            return true;
    return false;
}

// Whether the pattern names the family with that style. Family and style
// names come in matching lists (typographic and legacy names, languages): a
// family takes the style at its own index, or the last one when there are
// fewer styles.
bool HasFamilyStyle(const FcPattern* pattern, std::string_view family, std::string_view style)
{
    FcChar8* name = nullptr;
    FcChar8* styleName = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (!EqualsIgnoringCase(reinterpret_cast<const char*>(name), family))
            continue;
        // With three families and two styles, the family at index 2 finds no style there and steps
        // back to index 1. With no style at all j stops at 0 and the check below fails.
        int j = i;
        while (j > 0 && FcPatternGetString(pattern, FC_STYLE, j, &styleName) != FcResultMatch)
            --j;
        if (FcPatternGetString(pattern, FC_STYLE, j, &styleName) == FcResultMatch &&
            EqualsIgnoringCase(reinterpret_cast<const char*>(styleName), style))
            return true;
    }
    return false;
}

bool FileOf(const FcPattern* pattern, std::string& path, int32_t& faceIndex)
{
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch)
        return false;
    // The file is required, but a missing index means the first face in it.
    if (FcPatternGetInteger(pattern, FC_INDEX, 0, &index) != FcResultMatch)
        index = 0;
    path = reinterpret_cast<const char*>(file);
    faceIndex = index;
    return true;
}

// The private methods rely on FindFontFile having taken m_Lock and found m_Config set; they check
// neither.
class CFontconfigFontLookup : public ISystemFontLookup {
public:
    ~CFontconfigFontLookup() override
    {
        if (m_Config)
            FcConfigDestroy(m_Config);
    }

    bool FindFontFile(const std::string& faceName, std::string& path, int32_t& faceIndex) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // The configuration is read on the first question, not at start-up.
        if (!m_Config)
            m_Config = FcInitLoadConfigAndFonts();
        // After a failed load m_Config stays null, so the next question tries the load again.
        if (!m_Config || faceName.empty())
            return false;
        // The whole name goes first, so an installed family whose own name ends in a style word
        // wins over a split.
        if (FindFamily(faceName, path, faceIndex))
            return true;
        // "Family Style": try each split, the longest family first.
        for (size_t space = faceName.rfind(' '); space != std::string::npos && space > 0;
             space = faceName.rfind(' ', space - 1)) {
            // "DejaVu Sans Bold" is tried as "DejaVu Sans" with "Bold", then as "DejaVu" with
            // "Sans Bold". A space at index 0 ends the loop, as the family would be empty and
            // space - 1 would wrap round.
            if (FindFamilyStyle(faceName.substr(0, space), faceName.substr(space + 1), path, faceIndex))
                return true;
        }
        return false;
    }

private:
    // fontconfig's best face of the family, when the family is installed.
    bool FindFamily(const std::string& family, std::string& path, int32_t& faceIndex)
    {
        PatternPtr pattern(FcPatternCreate());
        if (!pattern || !FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str())))
            return false;
        // FcFontMatch expects both substitutions to have been made on the pattern, the
        // configuration's rules before the defaults.
        FcConfigSubstitute(m_Config, pattern.get(), FcMatchPattern);
        FcDefaultSubstitute(pattern.get());
        FcResult result = FcResultNoMatch;
        PatternPtr match(FcFontMatch(m_Config, pattern.get(), &result));
        return match && IsOutline(match.get()) && HasString(match.get(), FC_FAMILY, family) &&
               FileOf(match.get(), path, faceIndex);
    }

    // The first (by file and index) outline face of the family with that style.
    bool FindFamilyStyle(const std::string& family, const std::string& style, std::string& path, int32_t& faceIndex)
    {
        PatternPtr pattern(FcPatternCreate());
        // The listed patterns carry only the properties named here, so each one the checks below
        // read must be in this list. Without FC_OUTLINE, for instance, IsOutline would refuse
        // every font.
        ObjectSetPtr objects(FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, FC_OUTLINE, nullptr));
        if (!pattern || !objects ||
            !FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str())))
            return false;
        FontSetPtr fonts(FcFontList(m_Config, pattern.get(), objects.get()));
        if (!fonts)
            return false;
        bool found = false;
        for (int i = 0; i < fonts->nfont; ++i) {
            // Borrowed from the set, which frees its patterns itself.
            const FcPattern* font = fonts->fonts[i];
            std::string candidate;
            int32_t index = 0;
            if (!IsOutline(font) || !HasFamilyStyle(font, family, style) || !FileOf(font, candidate, index))
                continue;
            // The smallest path, then the smallest index, wins, so the answer does not hang on the
            // order of fontconfig's list. Until found is set, path and faceIndex still hold the
            // caller's values and must not be compared.
            if (!found || candidate < path || (candidate == path && index < faceIndex)) {
                path = candidate;
                faceIndex = index;
                found = true;
            }
        }
        return found;
    }

    std::mutex m_Lock;
    FcConfig* m_Config = nullptr;
};

}  // namespace

std::shared_ptr<ISystemFontLookup> CreateFontconfigFontLookup()
{
    return std::make_shared<CFontconfigFontLookup>();
}
