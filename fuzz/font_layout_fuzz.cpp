// Opens arbitrary bytes as a font face, from memory as a presentation's
// embedded font and from a file as an installed one, names it as the font
// catalogue would, then sets a text at two sizes and lays it out and draws it
// with both layouts: every outcome must be a picture or the system's own
// exception, never a crash, a hang or a huge allocation.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "foundation/errors/ZVException.h"
#include "media/fonts/FaceNames.h"
#include "media/fonts/FontLibrary.h"
#include "media/fonts/TextLayout.h"

namespace {

const char16_t kText[] =
    u"AVA To\tWa\r\nLong\u4E2D\u6587 words wrap\n\nat the box, \uF041\uF020 x\rlastwordthatisfartoolongtofit";

// A file that the face opens by path, rewritten for each input and removed at exit.
struct CScratchFile {
    CScratchFile()
    {
        char pattern[] = "/tmp/zm-font-fuzz-XXXXXX";
        const int fd = ::mkstemp(pattern);
        if (fd >= 0) {
            ::close(fd);
            path = pattern;
        }
    }
    ~CScratchFile()
    {
        if (!path.empty())
            ::unlink(path.c_str());
    }
    std::string path;
};

const std::string& ScratchFile()
{
    static const CScratchFile file;
    return file.path;
}

void LayOut(CFontFace& face, bool wrap, int32_t textType)
{
    std::unique_ptr<CFont> layout;
    if (wrap)
        layout = std::make_unique<CWrappedTextLayout>(&face);
    else
        layout = std::make_unique<CTextLayout>(&face);
    layout->SetTextType(textType);
    layout->SetViewportSize(160, 90);
    layout->SetBoxWidth(1.0f);
    layout->SetBoxHeight(0.75f);
    layout->SetHorzAlign(1);
    layout->SetVertAlign(2);
    layout->SetTracking(wrap ? -2 : 1);
    layout->SetLeading(wrap ? -3 : 2);
    layout->SetUseBackColor(wrap);
    layout->SetTextColor(CColor(0.2f, 0.4f, 0.6f, 1.0f));
    try {
        layout->Render();
    } catch (const CZevroException&) {
    }
}

void Exercise(CFontFace& face)
{
    for (float points : {9.0f, 48.0f}) {
        if (!face.SetSize(points))
            continue;
        try {
            face.SetText(CString(kText));
        } catch (const CZevroException&) {
            continue;
        }
        LayOut(face, false, 0);
        LayOut(face, true, 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const auto count = static_cast<int32_t>(size);
    {
        CFontFace face;
        if (face.OpenFromMemory(data, count, 0))
            Exercise(face);
    }
    if (FILE* file = ScratchFile().empty() ? nullptr : std::fopen(ScratchFile().c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
        const CString path = CString::FromAnsi(ScratchFile().c_str());
        CFontLibrary& library = CFontLibrary::Get();
        if (auto* face = library.OpenFace(path, 0)) {
            GetCatalogueFaceName(face, CString(u"fuzz.ttf"));
            library.CloseFace(face);
        }
        CFontFace face;
        if (face.OpenFromFile(path, 0))
            Exercise(face);
    }
    return 0;
}
