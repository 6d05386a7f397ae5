/*
 * Runs short scripts against one image and compares their answers with what the image component's
 * own accessors read. The fixture builds a tree from scene down to image and leaves the script
 * variable "i" on the image's object, so each test can write through the script and read through
 * Image(), or the other way round. The later tests cover the display size, the pixel memory
 * counted against script-made copies, and binding to an asset of another kind.
 */
#include "dom/components/ImageScriptObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/media/Image.h"
#include "components/node/Material.h"
#include "dom/components/ComponentPropertyRows.h"
#include "dom/components/ComponentScriptFixture.h"
#include "foundation/ThrownCode.h"
#include "script/engine/ScriptTypeConverter.h"
#include "zmfile/image/ImagePixelFormat.h"

namespace {

class ImageScriptObjectTest : public ComponentScriptTest {
protected:
    void SetUp() override
    {
        ComponentScriptTest::SetUp();
        CTestVAsset& scene = Make(u"Root", kTypeScene);
        CTestVAsset& layer = Make(u"Front", kTypeLayer);
        CTestVAsset& box = Make(u"Box", kTypeModel);
        // The material and the image hold real components; Image() casts unchecked to CImage, so
        // the image must be made with that class.
        CTestVAsset& material = MakeComponent<CMaterial>(u"Shiny", kTypeMaterial);
        m_Image = &MakeComponent<CImage>(u"Pic", kTypeImage);
        Attach(scene, layer);
        Attach(layer, box);
        Attach(box, material);
        Attach(material, *m_Image);
        // The script reaches the image by way of layer, model and material, so the whole chain has
        // to be attached first. The variable stays defined for the later Run calls of the test.
        ASSERT_EQ(Run(u"var i = scene.layers[0].Box.Shiny.maps[0]; i.name"), u"Pic");
    }
    CImage& Image() { return ComponentOf<CImage>(*m_Image); }
    // Grey pure pixels of the shape; their format as set.
    ImagePixelFormat SetGreyPixels(int32_t width, int32_t height)
    {
        ImagePixelFormat format;
        format.formatCode = 2;
        format.width = width;
        format.height = height;
        // Four bytes to a pixel with no padding: 6 by 3 gives a pitch of 24 and a buffer of 72
        // bytes, each 0x80.
        format.pitch = width * 4;
        const std::vector<uint8_t> pixels(static_cast<size_t>(format.pitch * format.height), 0x80);
        Image().GetImageBuffer()->SetPixels(format, pixels.data(), true);
        return format;
    }

    CTestVAsset* m_Image = nullptr;
};

using Row = PropertyRow<CImage>;

}  // namespace

// Each property written from a script is what the image's own accessor
// reads; the repeats are the scales under other names.
TEST_F(ImageScriptObjectTest, PropertiesAreTheImages)
{
    // The rows run in order on one image, so values carry over: repeatU writes 4 and scaleU reads
    // it, then scaleU writes 2, a different number, so a stale 4 would show. Each lambda states
    // its double return because the row holds a plain function pointer, to which one returning
    // bool or int would not convert.
    const Row rows[] = {
        {u"i.visible = false; i.visible", u"false", [](CImage& c) -> double { return c.GetVisible(); }, 0},
        {u"i.rotation = 90; i.rotation", u"90", [](CImage& c) -> double { return c.GetRotation(); }, 90},
        {u"i.positionU = 0.5; i.positionU", u"0.5", [](CImage& c) -> double { return c.GetPositionU(); }, 0.5},
        {u"i.positionV = 0.25; i.positionV", u"0.25", [](CImage& c) -> double { return c.GetPositionV(); }, 0.25},
        {u"i.pivotU = 2; i.pivotU", u"2", [](CImage& c) -> double { return c.GetPivotU(); }, 2},
        {u"i.pivotV = 3; i.pivotV", u"3", [](CImage& c) -> double { return c.GetPivotV(); }, 3},
        {u"i.repeatU = 4; i.scaleU", u"4", [](CImage& c) -> double { return c.GetScaleU(); }, 4},
        {u"i.scaleU = 2; i.repeatU", u"2", [](CImage& c) -> double { return c.GetScaleU(); }, 2},
        {u"i.repeatV = 6; i.scaleV", u"6", [](CImage& c) -> double { return c.GetScaleV(); }, 6},
        {u"i.scaleV = 5; i.repeatV", u"5", [](CImage& c) -> double { return c.GetScaleV(); }, 5},
        {u"i.tilingModeHoriz = 1; i.tilingModeHoriz", u"1", [](CImage& c) -> double { return c.GetTilingModeHorz(); },
         1},
        {u"i.tilingModeVert = 2; i.tilingModeVert", u"2", [](CImage& c) -> double { return c.GetTilingModeVert(); }, 2},
        {u"i.materialMode = 2; i.materialMode", u"2", [](CImage& c) -> double { return c.GetMappingType(); }, 2},
        {u"i.mappingMode = 3; i.mappingMode", u"3", [](CImage& c) -> double { return c.GetMappingMode(); }, 3},
        {u"i.mipmapMode = 1; i.mipmapMode", u"1", [](CImage& c) -> double { return c.GetMipMapMode(); }, 1},
        {u"i.mipmapLODBias = -0.5; i.mipmapLODBias", u"-0.5", [](CImage& c) -> double { return c.GetMipMapLODBias(); },
         -0.5},
        {u"i.anisotrophyDegree = 4; i.anisotrophyDegree", u"4",
         [](CImage& c) -> double { return c.GetAnisotropyDegree(); }, 4},
    };
    ExpectPropertyRows<CImage>([this](const std::u16string& s) { return Run(s); }, Image(), rows);
}

TEST_F(ImageScriptObjectTest, RemoteSourceIsTheImages)
{
    // Empty at first, so the text read afterwards can only come from the assignment.
    EXPECT_EQ(Run(u"i.remoteSource"), u"");
    EXPECT_EQ(Run(u"i.remoteSource = 'missing-picture.png'; i.remoteSource"), u"missing-picture.png");
    EXPECT_EQ(Image().GetRemoteSource().ToU16String(), u"missing-picture.png");
}

// The size is the display picture's: 0 until a renderer has asked for the
// display pixels, and assignments are ignored.
TEST_F(ImageScriptObjectTest, SizeIsTheDecodedPictures)
{
    EXPECT_EQ(Run(u"[i.width, i.height].join()"), u"0,0");
    ImagePixelFormat format = SetGreyPixels(6, 3);
    // Setting pixels alone does not give a size; the GetRawBuffer call below does.
    EXPECT_EQ(Run(u"i.width"), u"0");
    std::vector<uint8_t> shown;
    Image().GetImageBuffer()->GetRawBuffer(shown, format);
    // Without this check a display size still at 0 would match the script's "0,0" and prove
    // nothing.
    ASSERT_GT(Image().GetDisplayWidth(), 0);
    const std::string text =
        std::to_string(Image().GetDisplayWidth()) + "," + std::to_string(Image().GetDisplayHeight());
    const std::u16string size(text.begin(), text.end());
    EXPECT_EQ(Run(u"i.width = 99; [i.width, i.height].join()"), size);
}

bool HeldBytesNative(CScriptCallArgs& args)
{
    CBaseScriptObject* object = CBaseScriptObject::FromScriptValue(args.Arg(0));
    // An argument that is no script object gives -1, which keeps it apart from an object that
    // holds 0 bytes.
    CScriptTypeConverter::IntToJsval(object ? static_cast<int32_t>(object->GetHeldNativeBytes()) : -1, args.Result());
    return true;
}

// A script-made image's pixels go when its object is collected, so the
// engine counts them against that object; the presentation's own images
// stay whatever the scripts do, and count nothing.
TEST_F(ImageScriptObjectTest, ScriptMadeImagesCountTheirPixelsWithTheEngine)
{
    ASSERT_TRUE(m_Dom.GetEngine()->DefineGlobalFunction(CString(u"heldBytes"), &HeldBytesNative, 1));
    SetGreyPixels(16, 8);
    // 16 by 8 pixels of four bytes are 512 bytes, the least the copy must count. The array is
    // evaluated left to right, so each width is read before that object's bytes are asked for.
    EXPECT_EQ(Run(u"var made = i.copy(); [made.width >= 0, heldBytes(made) >= 512, i.width >= 0, heldBytes(i)].join()"),
              u"true,true,true,0");
}

TEST_F(ImageScriptObjectTest, BindingToAnotherKindRaises)
{
    CTestVAsset& layer = Make(u"Other", kTypeLayer);
    auto* object = static_cast<CImageScriptObject*>(m_Image->GetScriptObject(0));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(ThrownCode([&] { object->Bind(&layer); }), kErrorGeneric);
    // Puts the object back on its own image before the fixture is torn down.
    object->Bind(m_Image);
}
