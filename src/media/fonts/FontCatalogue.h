// The process-wide index of installed fonts: face names (as a Text
// component's Font property gives them) to font files and face indexes.
// Scanning every font file takes long, so the index is kept in the settings
// store ("ZEVRO_FONTINFO", version 8) and read back while the fonts folder
// holds as many files as when it was written. Names the index lacks are
// asked of the system font lookup.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "foundation/text/CString.h"
#include "media/fonts/FontCatalogueEntry.h"

class CFontLibrary;

class CFontCatalogue {
public:
    static constexpr uint32_t kCacheVersion = 8;

    // Over the process-wide font library; a library that does not start
    // raises 0x80004005.
    CFontCatalogue();
    CFontCatalogue(const CFontCatalogue&) = delete;
    CFontCatalogue& operator=(const CFontCatalogue&) = delete;
    virtual ~CFontCatalogue() = default;

    // Rebuilds the index from the fonts folder when the stored file count or
    // version differs, else reads it from the store when it is empty.
    void Load();
    bool IsLoaded() const;

    // The file and face index of a face name, compared without regard to the
    // case of A to Z: from the index, else from the system font lookup.
    // False with an empty path and index 0 when neither knows it.
    bool FindFontFile(const CString& faceName, CString& path, int32_t& faceIndex) const;
    // Number of faces indexed (0 before Load).
    int32_t GetEntryCount() const;
    // The records in the order of their lower-cased names.
    std::vector<CFontRecord> GetRecords() const;

private:
    void Rebuild();
    void SaveToRegistry(int32_t fileCount) const;
    void LoadFromRegistry();
    // The first record of a name wins.
    void Insert(const CFontRecord& record);

    mutable std::mutex m_Lock;  // players' threads share the process-wide catalogue
    CFontLibrary& m_Library;
    std::map<CString, CFontRecord> m_Records;
    bool m_Loaded = false;
};

// The process-wide catalogue, made on first use (thread-safely); a font
// library that does not start raises 0x80004005, and the next call retries.
CFontCatalogue& GetFontCatalogue();

// FindFontFile on the process-wide catalogue, loaded first when it has not
// been: the lookup for a face name that no presentation font provides.
bool FindCatalogueFontFile(const CString& faceName, CString& path, int32_t& faceIndex);

// The two fonts every presentation has: "Default" and "Courier New".
enum class EDefaultFont { Default, Courier };

// The default font's file: "Arial.ttf" (or "COUR.TTF") in the fonts folder,
// else the face the catalogue finds for "Arial" (or "Courier New"), else the
// one for "DejaVu Sans" (or "DejaVu Sans Mono").
bool FindDefaultFontFile(const CFontCatalogue& catalogue, EDefaultFont font, CString& path, int32_t& faceIndex);
// The "Default" font's file through the process-wide catalogue.
bool GetDefaultFontFile(CString& path, int32_t& faceIndex);
