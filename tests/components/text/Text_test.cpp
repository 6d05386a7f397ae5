/*
 * Checks a text component from its properties to the drawn image and the quad that carries it.
 * Setters and shared mementos mark the font, renderer or image dirty; the next walk under the
 * layer view opens a face if needed, lays out the string, draws the pixels and places the quad.
 * Tests therefore change something, look at the flags, walk, and then look at the results. The
 * fonts folder and the registry store are shared by the suite, while the host, font cache, view
 * and texts are made afresh for each test.
 */
#include "components/text/Text.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "components/ComponentDoubles.h"
#include "components/traversal/UpdateMessenger.h"
#include "foundation/ScratchDirectory.h"
#include "foundation/ThrownCode.h"
#include "foundation/math/FloatToInt.h"
#include "foundation/settings/MemoryRegistryStore.h"
#include "foundation/settings/RegistrySettings.h"
#include "foundation/settings/SystemFontLookup.h"
#include "media/fonts/Font.h"
#include "media/fonts/FontCache.h"
#include "media/fonts/FontCatalogue.h"
#include "media/fonts/FontFace.h"
#include "media/fonts/FontLibrary.h"
#include "media/fonts/FontTestSupport.h"
#include "media/fonts/TrueTypeBuilder.h"
#include "properties/ids/PropertyTable.h"

namespace {

// The installed-font index's name for "Mono.ttf".
CString g_MonoFaceName;

// A presentation host with a font cache.
class CFontHost : public CEventHost {
public:
    // The host just hands out a pointer that the fixture sets. A test can set it to null to see
    // what a text does without a font cache.
    CFontCache* GetFontCache() override { return cache; }
    CFontCache* cache = nullptr;
};

// One fonts folder for the whole suite, since the installed-font index is
// process-wide: "Arial.ttf" is DejaVu Sans, "Mono.ttf" DejaVu Sans Mono.
class TextTest : public ::testing::Test {
protected:
    // The files and ZM_FONTS_DIR must be in place before the first SetUp, which loads the
    // process-wide catalogue once and skips loading when it is already there.
    static void SetUpTestSuite()
    {
        s_Folder = new CScratchDirectory;
        for (auto [from, to] : {std::pair{"DejaVuSans.ttf", "Arial.ttf"}, {"DejaVuSansMono.ttf", "Mono.ttf"}})
            std::filesystem::copy_file(fonttest::kDejaVuFolder + from, s_Folder->Of(to));
        ::setenv("ZM_FONTS_DIR", s_Folder->Path().c_str(), 1);
        SetRegistryStore(std::make_shared<CMemoryRegistryStore>());
    }
    // Undoes the process-wide settings, so that nothing run later is pointed at the folder deleted
    // here.
    static void TearDownTestSuite()
    {
        SetRegistryStore(nullptr);
        ::unsetenv("ZM_FONTS_DIR");
        delete s_Folder;
    }

    void SetUp() override
    {
        // A new cache for each test keeps faces that one test adds or releases away from the next.
        // It uses the fixture's own catalogue, not the process-wide one loaded below.
        m_Cache = std::make_unique<CFontCache>(m_Catalogue);
        m_Host.cache = m_Cache.get();
        m_View->LayerRect = {0, 0, 640, 480};
        m_View->VisibleRect = {0, 0, 640, 480};
        // With an orthographic view the quad has the same size as the text in pixels, which the
        // tests comparing it with GetTextWidth rely on.
        m_View->Orthographic = true;
        m_View->Fov = 45.0f;
        m_View->Valid = true;
        m_Text = Make();
        CFontCatalogue& catalogue = GetFontCatalogue();
        if (!catalogue.IsLoaded())
            catalogue.Load();
        // The face name comes from the index rather than being written out, so it is looked up by
        // file name. The assertion after the loop stops a test that would otherwise set an empty
        // font name.
        for (const CFontRecord& record : catalogue.GetRecords())
            if (record.fileName == CString(u"Mono.ttf"))
                g_MonoFaceName = record.faceName;
        ASSERT_FALSE(g_MonoFaceName.IsEmpty());
    }

    // The fixture owns the texts, and the returned pointers stay valid while more are made,
    // because the vector moves the unique_ptrs and not the texts.
    CText* Make()
    {
        m_Owned.push_back(std::make_unique<CText>());
        m_Owned.back()->Initialize(&m_Host);
        return m_Owned.back().get();
    }

    // One frame's walk of the text alone under the test's layer view.
    void Walk(CText& text)
    {
        // The rectangles are read from m_View at each walk, so a test can change VisibleRect
        // between walks and see the effect on the next one.
        m_Messenger.Prepare(m_View->LayerRect, m_View->LayerRect, nullptr);
        m_Messenger.SetLayerView(m_View);
        m_Messenger.SetLayerRects(m_View->LayerRect, m_View->VisibleRect);
        text.Traverse(&m_Messenger);
        m_Messenger.CheckBalanced();
    }
    void Walk() { Walk(*m_Text); }

    // The count belongs to the whole process, so tests compare differences before and after a
    // step, not absolute values.
    static int64_t Opens() { return CFontLibrary::Get().GetOpenCount(); }

    // The image's pixels, 4 bytes each (blue, green, red, alpha), rows top down.
    std::vector<uint8_t> Pixels(ImagePixelFormat& format) const
    {
        std::vector<uint8_t> pixels;
        m_Text->GetImageBuffer()->GetRawBuffer(pixels, format);
        return pixels;
    }
    // Counts pixels with non-zero alpha, the fourth byte of each, hence the start at index 3. An
    // empty image gives 0.
    int InkedPixels() const
    {
        ImagePixelFormat format;
        const std::vector<uint8_t> pixels = Pixels(format);
        int inked = 0;
        for (size_t i = 3; i < pixels.size(); i += 4)
            inked += pixels[i] != 0;
        return inked;
    }

    static inline CScratchDirectory* s_Folder = nullptr;
    CFontCatalogue m_Catalogue;
    std::unique_ptr<CFontCache> m_Cache;
    CFontHost m_Host;
    std::shared_ptr<CLayerView> m_View = std::make_shared<CLayerView>();
    CUpdateMessenger m_Messenger;
    // Members are destroyed in reverse order, so the texts declared here go before the host and
    // the cache that they were initialized with.
    std::vector<std::unique_ptr<CText>> m_Owned;
    CText* m_Text = nullptr;
};

TEST_F(TextTest, NewTextIsEmptyAndHelloIsWhiteCentredOnItsOriginFromZero)
{
    EXPECT_EQ(m_Text->GetTextString(), CString());
    EXPECT_EQ(m_Text->GetRenderItem()->GetRenderTag(), kRenderTagText);
    EXPECT_TRUE(m_Text->IsAlwaysSubmitted());
    EXPECT_TRUE(m_Text->IsFontDirty() && m_Text->IsImageDirty() && m_Text->IsRendererDirty());
    const CText::Quad& empty = m_Text->GetQuad();
    EXPECT_TRUE(empty.Left == 0.0f && empty.Right == 0.0f && empty.Top == 0.0f && empty.Bottom == 0.0f);
    Walk();
    EXPECT_EQ(m_Text->GetQuad().Right - m_Text->GetQuad().Left, 0.0f) << "no width";
    EXPECT_EQ(InkedPixels(), 0);

    m_Text->SetTextString(CString(u"Hello"));
    Walk();
    ASSERT_NE(m_Text->GetFontFace(), nullptr);
    // The character size is kept in 64ths, so the default size of 24 reads as 1536.
    EXPECT_EQ(m_Text->GetFontFace()->GetCharSize(), 24 * 64);
    const float w = m_Text->GetTextWidth();
    const float h = m_Text->GetTextHeight();
    ASSERT_GT(w, 30.0f);
    ASSERT_GT(h, 10.0f);
    const CText::Quad& quad = m_Text->GetQuad();
    EXPECT_EQ(quad.Left, 0.0f);
    EXPECT_EQ(quad.Right, w);
    // The text starts at x 0 and is centred only vertically: a height of 30 would give a top of 15
    // and a bottom of -15.
    EXPECT_EQ(quad.Top, 0.5f * h);
    EXPECT_EQ(quad.Bottom, -0.5f * h);
    EXPECT_TRUE(m_Text->IsBillboard());
    EXPECT_TRUE(m_Text->IsTransparent()) << "without a back colour the text blends";

    ImagePixelFormat format;
    const std::vector<uint8_t> pixels = Pixels(format);
    EXPECT_EQ(format.formatCode, kImageFormatRGBA);
    EXPECT_EQ(format.pitch, format.width * 4);
    // The image can be wider than the text, so the quad uses just the covered fraction: a text 48
    // wide in an image 64 wide would give 0.75.
    EXPECT_FLOAT_EQ(quad.TexWidth, w / static_cast<float>(format.width));
    int inked = 0;
    for (int32_t y = 0; y < format.height; ++y)
        for (int32_t x = 0; x < format.width; ++x) {
            const uint8_t* p = &pixels[static_cast<size_t>(y * format.pitch + x * 4)];
            if (p[3] == 0)
                continue;
            ++inked;
            // The bitwise AND is 255 only if blue, green and red all are. Soft edges must
            // therefore show in alpha alone and never darken the colour.
            ASSERT_EQ(p[0] & p[1] & p[2], 255) << x << "," << y << ": white";
            ASSERT_LT(x, FloatToInt(w) + 1) << "ink only inside the laid-out text";
            ASSERT_LT(y, FloatToInt(h) + 1);
        }
    EXPECT_GT(inked, 100);
    // This is the buffer's own flag, separate from the text's IsImageDirty, which a walk clears.
    EXPECT_TRUE(m_Text->GetImageBuffer()->IsDirty());
}

TEST_F(TextTest, SelfSizedImageStaysWithinTheCanvasLimits)
{
    // Far too long for one canvas at the default size. The width must still be above 0: the image
    // is limited, not dropped as it is after a failure.
    m_Text->SetTextString(CString(std::u16string(2000, u'W').c_str()));
    m_Text->SetBoxWidth(5.0f);  // ignored by a self-sized text
    Walk();
    EXPECT_LE(m_Text->GetImageBuffer()->GetWidth(), 1024);
    EXPECT_LE(m_Text->GetImageBuffer()->GetHeight(), 512);
    EXPECT_GT(m_Text->GetImageBuffer()->GetWidth(), 0);
}

TEST_F(TextTest, ChangesReloadTheFontOnlyForFaceAndSize)
{
    m_Text->SetTextString(CString(u"Hello"));
    Walk();
    // The cases run in turn on one text and their changes add up, so the checks after the loop
    // find the second case's font with the third case's string.
    const struct {
        const char* what;
        void (*change)(CText&);
        bool reloads;
    } cases[] = {
        {"Size", [](CText& t) { t.SetSize(30.0f); }, true},
        {"Font", [](CText& t) { t.SetFont(g_MonoFaceName); }, true},
        {"TextString", [](CText& t) { t.SetTextString(CString(u"Hello there")); }, false},
        {"TextColor", [](CText& t) { t.SetTextColor(CSharedColor::Make(1.0f, 0.0f, 0.0f, 1.0f)); }, false},
        {"Bold", [](CText& t) { t.SetBold(true); }, false},
        {"Antialiased", [](CText& t) { t.SetAntialiased(false); }, false},
    };
    for (const auto& c : cases) {
        // Face and open count are taken before the change, so that the walk below can be held to
        // exactly one open, or to none and the same face object.
        const CFontFace* face = m_Text->GetFontFace();
        const int64_t opens = Opens();
        c.change(*m_Text);
        EXPECT_TRUE(m_Text->IsImageDirty()) << c.what;
        EXPECT_EQ(m_Text->IsFontDirty(), c.reloads) << c.what;
        Walk();
        EXPECT_FALSE(m_Text->IsImageDirty()) << c.what;
        EXPECT_EQ(Opens() - opens, c.reloads ? 1 : 0) << c.what;
        if (!c.reloads) {
            EXPECT_EQ(m_Text->GetFontFace(), face) << c.what;
        }
    }
    EXPECT_TRUE(m_Text->GetFontFace()->GetPath().ToUtf8().ends_with("Mono.ttf"));
    EXPECT_EQ(m_Text->GetFontFace()->GetText(), CString(u"Hello there"));
    // A colour written in place through the shared value is seen by the walk.
    m_Text->GetTextColor().Get()->SetGreen(1.0f);
    Walk();
    ImagePixelFormat format;
    const std::vector<uint8_t> pixels = Pixels(format);
    // The table left the text red, with green at 0. No setter ran for the new value, so the walk
    // itself has to notice the change and redraw.
    for (size_t i = 0; i < pixels.size(); i += 4)
        if (pixels[i + 3] != 0) {
            ASSERT_EQ(pixels[i + 1], 255) << "green now";
        }
}

TEST_F(TextTest, AlignmentTwoPutsTheBottomRightCornerAtTheOrigin)
{
    m_Text->SetTextString(CString(u"Hello"));
    m_Text->SetHorzAlign(2);
    m_Text->SetVertAlign(2);
    Walk();
    const CText::Quad& quad = m_Text->GetQuad();
    // With both alignments at 2 the quad extends left and up from the origin, so Left is the
    // negative width and Top is the full height.
    EXPECT_EQ(quad.Right, 0.0f);
    EXPECT_EQ(quad.Bottom, 0.0f);
    EXPECT_EQ(quad.Left, -m_Text->GetTextWidth());
    EXPECT_EQ(quad.Top, m_Text->GetTextHeight());
    const CBoundingBox& box = m_Text->GetBoundsItem(CNode::kOwnBounds).Box;
    EXPECT_FALSE(box.IsEmpty());
}

TEST_F(TextTest, BoxesWrapOnlyForTextTypeOneWithWordWrap)
{
    const CString words(u"one two three four five six seven eight nine ten eleven twelve");
    const struct {
        int32_t type;
        bool wrap;
        bool boxed;
        bool wrapped;
    } cases[] = {{1, true, true, true}, {1, false, true, false}, {0, true, false, false}};
    for (const auto& c : cases) {
        // A new text for each row, so no layout carries over from the row before.
        CText& text = *Make();
        text.SetTextString(words);
        text.SetTextType(c.type);
        text.SetWordWrap(c.wrap);
        Walk(text);
        ASSERT_NE(text.GetRenderer(), nullptr);
        const size_t lines = text.GetRenderer()->GetLines().size();
        // More than one line means the words were wrapped. Type 1 without wrapping keeps its box
        // but stays on one line, and type 0 ignores the wrap flag.
        EXPECT_EQ(lines > 1, c.wrapped) << c.type << c.wrap;
        // A quarter of the 640 x 480 visible rectangle.
        EXPECT_EQ(text.GetTextWidth() == 160.0f && text.GetTextHeight() == 120.0f, c.boxed) << c.type << c.wrap;
    }

    // A memento that differs only in WordWrap lays the text out again.
    CText& text = *Make();
    text.SetTextString(words);
    text.SetTextType(1);
    // WordWrap is not set on this text, so getting several lines here also shows that wrapping is
    // on by default.
    Walk(text);
    ASSERT_GT(text.GetRenderer()->GetLines().size(), 1u);
    CMementoPtr other = CMemento::Create(kTypeText);
    // Starting from a copy of the text's own memento makes WordWrap the single difference, so the
    // flags below can be put down to it. The font stays clean because wrapping changes neither
    // face nor size.
    other->Assign(text.GetMemento());
    other->SetBool(kPropertyWordWrap, false);
    text.ShareMemento(other);
    EXPECT_TRUE(text.IsImageDirty());
    EXPECT_TRUE(text.IsRendererDirty());
    EXPECT_FALSE(text.IsFontDirty());
    Walk(text);
    EXPECT_EQ(text.GetRenderer()->GetLines().size(), 1u);
    // The shared memento's changes reach the text.
    other->SetLong(kPropertyHorzAlign, 1);
    EXPECT_TRUE(text.IsImageDirty());

    // An equal memento (colours are shared values, equal by what they hold)
    // leaves the image as drawn; another text colour draws it again.
    Walk(text);
    CMementoPtr equal = CMemento::Create(kTypeText);
    equal->Assign(text.GetMemento());
    // A new colour object holding the white that the text already has, so comparing addresses
    // would wrongly report a change.
    equal->SetColorProperty(kPropertyTextColor, CSharedColor::Make(1.0f, 1.0f, 1.0f, 1.0f));
    text.ShareMemento(equal);
    EXPECT_FALSE(text.IsImageDirty());
    CMementoPtr red = CMemento::Create(kTypeText);
    red->Assign(text.GetMemento());
    red->SetColorProperty(kPropertyTextColor, CSharedColor::Make(1.0f, 0.0f, 0.0f, 1.0f));
    text.ShareMemento(red);
    EXPECT_TRUE(text.IsImageDirty());
}

TEST_F(TextTest, IdleTextsReleaseTheirFontAndEmptyViewportsWait)
{
    m_Text->SetTextString(CString(u"Hello"));
    Walk();
    // The walk above drew the text; these ten find nothing to do. The eleventh idle walk is the
    // one that lets the font go.
    for (int walk = 1; walk <= 10; ++walk)
        Walk();
    EXPECT_NE(m_Text->GetFontFace(), nullptr) << "ten idle walks keep it";
    Walk();
    EXPECT_EQ(m_Text->GetFontFace(), nullptr);
    EXPECT_GT(InkedPixels(), 0) << "the image stays";
    const int64_t opens = Opens();
    m_Text->SetTextString(CString(u"World"));
    Walk();
    // The released face is opened again once, when a new string needs drawing.
    EXPECT_EQ(Opens() - opens, 1);
    EXPECT_EQ(m_Text->GetFontFace()->GetText(), CString(u"World"));

    CText& hidden = *Make();
    hidden.SetTextString(CString(u"Hello"));
    // Nothing is visible, so the walks put the work off and keep the flags set. Once the rectangle
    // has a size again, the next walk draws the text without any further change to it.
    m_View->VisibleRect = {0, 0, 0, 0};
    Walk(hidden);
    Walk(hidden);
    EXPECT_TRUE(hidden.IsImageDirty());
    EXPECT_TRUE(hidden.IsFontDirty());
    EXPECT_EQ(hidden.GetFontFace(), nullptr);
    m_View->VisibleRect = {0, 0, 640, 480};
    Walk(hidden);
    EXPECT_FALSE(hidden.IsImageDirty());
}

TEST_F(TextTest, UnknownFacesFallBackToTheDefaultEntryThenTheDefaultFile)
{
    m_Text->SetFont(CString(u"No Such Face"));
    m_Text->SetTextString(CString(u"Hello"));
    Walk();
    ASSERT_TRUE(m_Text->GetFontFace()->IsOpen());
    // A face opened from memory has no path, which tells the cache's default entry apart from the
    // default file.
    EXPECT_TRUE(m_Text->GetFontFace()->GetPath().IsEmpty()) << "the cache's bytes";

    // "Default" bytes that do not open: the default file.
    m_Cache->Release(CFontCache::GetDefaultName());
    const std::vector<uint8_t> junk(200, 0x5A);
    m_Cache->AddFromMemory(CFontCache::GetDefaultName(), junk.data(), 200, 0);
    // A new size makes the font dirty; without it the walk would keep the face that is already
    // open.
    m_Text->SetSize(20.0f);
    Walk();
    ASSERT_TRUE(m_Text->GetFontFace()->IsOpen());
    EXPECT_TRUE(m_Text->GetFontFace()->GetPath().ToUtf8().ends_with("Arial.ttf"));
    EXPECT_EQ(m_Text->GetFontFace()->GetText(), CString(u"Hello"));
    EXPECT_GT(InkedPixels(), 0);

    // Neither: a closed face, nothing drawn, nothing raised.
    m_Host.cache = nullptr;
    // With the cache gone and the file renamed, neither fallback is left. The name is restored
    // right after the walk, before any assertion can end the test, because the whole suite shares
    // this folder.
    std::filesystem::rename(s_Folder->Of("Arial.ttf"), s_Folder->Of("Arial.bak"));
    CLogRecorder log;
    m_Text->SetSize(22.0f);
    EXPECT_NO_THROW(Walk());
    std::filesystem::rename(s_Folder->Of("Arial.bak"), s_Folder->Of("Arial.ttf"));
    ASSERT_NE(m_Text->GetFontFace(), nullptr);
    EXPECT_FALSE(m_Text->GetFontFace()->IsOpen());
    EXPECT_EQ(InkedPixels(), 0);
    EXPECT_TRUE(log.Entries().empty());
    // The flag is cleared even though nothing was drawn, so a missing font does not cause a new
    // attempt on each frame.
    EXPECT_FALSE(m_Text->IsImageDirty());
}

TEST_F(TextTest, FailuresLeaveAnEmptyImageAndAreLoggedOnce)
{
    ttftest::CFontSpec broken;
    broken.glyphs[1].broken = true;
    const std::vector<uint8_t> bytes = ttftest::BuildTrueType(broken);
    m_Cache->AddFromMemory(CString(u"Broken Face"), bytes.data(), static_cast<int32_t>(bytes.size()), 0);
    const struct {
        const char* what;
        void (*setUp)(CText&);
    } cases[] = {
        {"glyph that does not load", [](CText& t) { t.SetFont(CString(u"Broken Face")); }},
        {"text above the length cap", [](CText& t) { t.SetTextString(CString(std::u16string(40000, u'A').c_str())); }},
        {"canvas above the image cap",
         [](CText& t) {
             // Type 1 is needed for the width to count, as a self-sized text ignores it. The box
             // is measured in visible widths: 1600 * 640 = 1,024,000 pixels.
             t.SetTextType(1);
             t.SetBoxWidth(1600.0f);  // over a million pixels wide, 128 high
         }},
    };
    for (const auto& c : cases) {
        CText& text = *Make();
        text.SetTextString(CString(u"A"));
        // Draws a good image first, so that a width of 0 afterwards shows that the failure emptied
        // it.
        Walk(text);
        ASSERT_GT(text.GetImageBuffer()->GetWidth(), 0) << c.what;
        c.setUp(text);
        // Recording starts after the setup and stays on for both walks below, so a second entry
        // would mean that the failure was repeated.
        CLogRecorder log;
        EXPECT_NO_THROW(Walk(text)) << c.what;
        ASSERT_EQ(log.Entries().size(), 1u) << c.what;
        // rfind with position 0 tests for a prefix, leaving the rest of the message open.
        EXPECT_EQ(log.Entries()[0].text.rfind(u"COMPONENT: Caught Zevro Exception: 0x80004005", 0), 0u) << c.what;
        EXPECT_EQ(log.Entries()[0].category, 8u);
        EXPECT_EQ(log.Entries()[0].level, 1);
        EXPECT_EQ(text.GetImageBuffer()->GetWidth(), 0) << c.what;
        EXPECT_FALSE(text.IsImageDirty());
        EXPECT_NO_THROW(Walk(text)) << c.what;
        EXPECT_EQ(log.Entries().size(), 1u) << c.what << ": not again next frame";
    }
}

TEST_F(TextTest, DefaultStyleKeepsOneTexelPerPixelAndOpacityAppliesTwice)
{
    m_View->Orthographic = false;  // the camera at the origin looking along +z
    m_Text->SetTextString(CString(u"Hello"));
    // The height of one window pixel at distance 1: tan(22.5°) / 240, about 0.001726. At depth 600
    // the scale is then about 1.036, and at 1200 twice that, so the text keeps its size on screen.
    const float pixelAtOneUnit = static_cast<float>(std::tan(45.0 * 0.017453292 * 0.5) / 240.0);
    for (float depth : {600.0f, 1200.0f}) {
        m_Text->SetPosition(CSharedVector3::Make(0.0f, 0.0f, depth));
        Walk();
        EXPECT_NEAR(m_Text->GetScale() / depth, pixelAtOneUnit, 1e-9f) << depth;
        EXPECT_NEAR(m_Text->GetQuad().Right, m_Text->GetTextWidth() * pixelAtOneUnit * depth, 1e-3f);
    }
    // Style 2 turns both off: the quad keeps scale 1 at any of these depths and no longer faces
    // the camera.
    m_Text->SetRenderStyle(2);
    Walk();
    EXPECT_EQ(m_Text->GetScale(), 1.0f);
    EXPECT_FALSE(m_Text->IsBillboard());

    m_Text->SetOpacity(50.0f);
    m_Text->SetUseBackColor(true);
    Walk();
    // The 50 percent counts twice, 0.5 * 0.5 = 0.25. That alone makes the text transparent,
    // although it has a back colour.
    EXPECT_FLOAT_EQ(m_Text->GetEffectiveOpacity(), 0.25f);
    EXPECT_TRUE(m_Text->IsTransparent());
    m_Text->SetOpacity(100.0f);
    Walk();
    EXPECT_FALSE(m_Text->IsTransparent()) << "opaque with a back colour";
}

TEST_F(TextTest, CopiesShareTheImageUntilMadeUnique)
{
    m_Text->SetTextString(CString(u"Hello"));
    Walk();
    CText copy(*m_Text);
    EXPECT_EQ(copy.GetImageBuffer(), m_Text->GetImageBuffer());
    // Until this call both texts point at one buffer. Afterwards the copy has its own, with a new
    // id but the same kind and width.
    copy.MakeBufferUnique();
    ASSERT_NE(copy.GetImageBuffer(), m_Text->GetImageBuffer());
    EXPECT_NE(copy.GetBufferUniqueId(), m_Text->GetBufferUniqueId());
    EXPECT_EQ(copy.GetImageBuffer()->GetKind(), kBufferKindTextImage);
    EXPECT_EQ(copy.GetImageBuffer()->GetWidth(), m_Text->GetImageBuffer()->GetWidth());

    CText* other = Make();
    other->ShareBufferFrom(m_Text, CGUID());
    EXPECT_EQ(other->GetSharedBuffer(), m_Text->GetSharedBuffer());
    CText* assigned = Make();
    assigned->Assign(m_Text);
    // Assign shares the image in the same way as copying does, and takes the string along.
    EXPECT_EQ(assigned->GetImageBuffer(), m_Text->GetImageBuffer());
    EXPECT_EQ(assigned->GetTextString(), CString(u"Hello"));
    EXPECT_EQ(ThrownCode([&] { assigned->Assign(nullptr); }), 0x800455F0u);
}

}  // namespace
