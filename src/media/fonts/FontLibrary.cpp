#include "media/fonts/FontLibrary.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <cstdlib>

#include "foundation/errors/ZVException.h"
#include "zmfile/image/ImagePixelFormat.h"

namespace {

// Fonts embedded in presentations are outside input: no single block that
// FreeType asks for may pass the image cap, so a hostile table ends in a
// FreeType error instead of a huge allocation.
void* Allocate(FT_Memory, long size)
{
    return size > 0 && size <= kMaxImageBytes ? std::malloc(static_cast<size_t>(size)) : nullptr;
}

void Free(FT_Memory, void* block)
{
    std::free(block);
}

void* Reallocate(FT_Memory, long, long newSize, void* block)
{
    return newSize > 0 && newSize <= kMaxImageBytes ? std::realloc(block, static_cast<size_t>(newSize)) : nullptr;
}

FT_MemoryRec_ g_Memory = {nullptr, &Allocate, &Free, &Reallocate};

}  // namespace

CFontLibrary& CFontLibrary::Get()
{
    // A constructor that throws leaves the static unset; the next call retries.
    static CFontLibrary* library = new CFontLibrary;
    return *library;
}

CFontLibrary::CFontLibrary()
{
    FT_Library library = nullptr;
    ZV_CHECK(FT_New_Library(&g_Memory, &library) == 0, kErrorGeneric, "font library does not start");
    FT_Add_Default_Modules(library);
    FT_Set_Default_Properties(library);
    m_Library = library;
}

FT_FaceRec_* CFontLibrary::OpenFace(const CString& path, int32_t faceIndex)
{
    ++m_Opens;
    if (faceIndex < 0 || faceIndex > kMaxFaceIndex || path.IsEmpty())
        return nullptr;
    FT_Face face = nullptr;
    std::lock_guard<std::mutex> lock(m_Lock);
    if (FT_New_Face(m_Library, path.GetAnsiText(), faceIndex, &face) != 0)
        return nullptr;
    return face;
}

FT_FaceRec_* CFontLibrary::OpenFace(const uint8_t* bytes, int32_t size, int32_t faceIndex)
{
    ++m_Opens;
    if (faceIndex < 0 || faceIndex > kMaxFaceIndex || !bytes || size <= 0)
        return nullptr;
    FT_Face face = nullptr;
    std::lock_guard<std::mutex> lock(m_Lock);
    if (FT_New_Memory_Face(m_Library, bytes, size, faceIndex, &face) != 0)
        return nullptr;
    return face;
}

void CFontLibrary::CloseFace(FT_FaceRec_* face)
{
    if (!face)
        return;
    std::lock_guard<std::mutex> lock(m_Lock);
    FT_Done_Face(face);
}
