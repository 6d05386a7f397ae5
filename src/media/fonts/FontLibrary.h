// The process-wide FreeType library. Every player's threads share it: faces
// open and close under one lock, as FreeType asks of a shared library; what is
// done with an open face needs no lock, since a face is used by one thread at
// a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "foundation/text/CString.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

class CFontLibrary {
public:
    // The largest face index opened: the index's high bits would otherwise
    // select variation instances.
    static constexpr int32_t kMaxFaceIndex = 0xFFFF;

    // Started on first use. A failed start raises 0x80004005, and the next
    // call tries again.
    static CFontLibrary& Get();

    FT_LibraryRec_* GetHandle() const { return m_Library; }

    // Opens one face of a font file (its ANSI path); null when it does not
    // open or the index lies outside 0..kMaxFaceIndex.
    FT_FaceRec_* OpenFace(const CString& path, int32_t faceIndex);
    // The same from bytes, which must outlive the face.
    FT_FaceRec_* OpenFace(const uint8_t* bytes, int32_t size, int32_t faceIndex);
    // Null is allowed.
    void CloseFace(FT_FaceRec_* face);

    // How many opens were tried in this process, so tests can tell whether a
    // step opened any font.
    int64_t GetOpenCount() const { return m_Opens.load(); }

private:
    CFontLibrary();
    CFontLibrary(const CFontLibrary&) = delete;
    CFontLibrary& operator=(const CFontLibrary&) = delete;
    // Never destroyed: faces of static objects may still close after exit.
    ~CFontLibrary() = default;

    std::mutex m_Lock;
    FT_LibraryRec_* m_Library = nullptr;
    std::atomic<int64_t> m_Opens{0};
};
