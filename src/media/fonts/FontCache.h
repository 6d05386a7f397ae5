// A presentation's font files in memory, shared by face name: fonts embedded
// in the presentation, installed fonts found through the font catalogue, and
// the two defaults loaded when the cache is made. Entries are counted uses
// of CFontFileData (whose style field holds the face index) and live until
// their last use is released. The presentation uses its cache from one
// thread at a time; the cache has no lock of its own.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "foundation/text/CString.h"
#include "zmfile/payloads/FontFileData.h"

class CFontCatalogue;

class CFontCache {
public:
    // Over the given catalogue (the process-wide one for presentations);
    // loads the defaults.
    explicit CFontCache(CFontCatalogue& catalogue);
    CFontCache(const CFontCache&) = delete;
    CFontCache& operator=(const CFontCache&) = delete;
    virtual ~CFontCache();

    static CString GetDefaultName() { return CString(u"Default"); }

    // "Courier New", then "Default": one more use when cached, else read from
    // its file (FindDefaultFontFile).
    void LoadDefaults();

    // The font data of a face name (A to Z in any case) and its face index.
    // On a miss the catalogue is loaded once if it has not been; with load
    // set, a face it knows is read from its file. Null otherwise.
    CFontFileData* Find(const CString& name, int32_t& faceIndex, bool load);
    // Reads the whole file into a new entry with one use; null when the file
    // cannot be read. A cached name keeps its entry, which is returned.
    CFontFileData* LoadFontFile(const CString& name, const CString& path, int32_t faceIndex);
    // A font embedded in the presentation: kept with its use count as given,
    // unless its name is cached already, which keeps the cached one (and the
    // given one is dropped).
    void AddFontData(std::unique_ptr<CFontFileData> data);
    // One more use when cached; else a new entry of these bytes with one use.
    void AddFromMemory(const CString& name, const uint8_t* bytes, int32_t count, int32_t faceIndex);
    // One more use when cached; else the font is loaded through the catalogue.
    void Acquire(const CString& name, int32_t faceIndex);
    // One use less; the entry is deleted at its last use.
    void Release(const CString& name);

    // Find with loading: the bytes (owned by the cache, valid while the entry
    // lives), their count and the face index; false with nothing when not found.
    bool GetFontBytes(const CString& name, const uint8_t*& bytes, int32_t& count, int32_t& faceIndex);
    bool GetDefaultFontBytes(const uint8_t*& bytes, int32_t& count, int32_t& faceIndex);

    // For the memory report: each entry's byte count plus 24.
    int64_t GetMemorySize() const;
    int32_t GetEntryCount() const { return static_cast<int32_t>(m_Fonts.size()); }
    // Every entry in the cache's order (by lower-cased name), for saving the
    // font list; valid until the cache next changes.
    std::vector<const CFontFileData*> GetEntries() const;

private:
    CFontCatalogue& m_Catalogue;
    std::map<CString, std::unique_ptr<CFontFileData>> m_Fonts;  // by lower-cased name
};
