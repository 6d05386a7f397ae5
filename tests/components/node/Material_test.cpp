/*
 * Checks how a material combines opacity, blend mode and textures into a blending decision, and
 * how it keeps its texture list. The fixture hangs the material under a model that opens a
 * transparency flag before its children and reads it back afterwards, so walking the model shows
 * what the material reported upwards. The same walk sorts the textures, so tests on their order
 * walk first and then read the list. Attaching, moving, removing and destroying images change the
 * list at once, without a walk.
 */
#include "components/node/Material.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../NodeDoubles.h"
#include "components/asset/ComponentErrors.h"
#include "components/media/Image.h"
#include "components/media/ImageBase.h"
#include "foundation/ThrownCode.h"
#include "media/buffers/ImageBufferTestSupport.h"

namespace {

// An image or video whose texture answers the test sets.
class CTestImage : public CImageBase {
public:
    // The type name is derived from the code, so the one class can pose as an image or as a video.
    explicit CTestImage(int32_t typeCode = kTypeImage)
        : CImageBase(GetComponentTypeName(static_cast<uint32_t>(typeCode)), typeCode)
    {
    }
    bool IsTextureSource() const override { return textureSource; }
    bool HasTransparency() override { return transparency; }

    // By default a usable but opaque texture, which causes no blending until a test changes it.
    bool textureSource = true;
    bool transparency = false;
};

// Stands in for the model: pushes a clear transparency flag before its
// children and keeps what its materials left in it.
class CBlendingModel : public CDrawnNode {
public:
    bool PreTraverse(CUpdateMessenger& context) override
    {
        if (!CDrawnNode::PreTraverse(context))
            return false;
        // Pushed only once the base class has accepted the visit, so a refused visit leaves the
        // stack as it was.
        context.GetTransparencyStack().Push(false);
        return true;
    }
    void PostTraverse(CUpdateMessenger& context) override
    {
        // Takes back the flag pushed before the children. The result stays readable after the
        // walk, until the next one overwrites it.
        blends = context.GetTransparencyStack().Pop();
        CDrawnNode::PostTraverse(context);
    }
    bool blends = false;
};

class MaterialTest : public NodeTest {
protected:
    void SetUp() override
    {
        NodeTest::SetUp();
        m_Model = Make<CBlendingModel>(u"model");
        m_Material = Make<CMaterial>(u"material");
        m_Model->AddChild(m_Material);
    }

    // Mapping type and priority are set before attaching, but the list is not sorted by them until
    // the next walk.
    CTestImage* AddImage(const char16_t* name, int32_t mappingType, int32_t priority = 0)
    {
        CTestImage* image = Make<CTestImage>(name);
        image->SetMappingType(mappingType);
        image->SetPriority(priority);
        m_Material->AddChild(image);
        return image;
    }

    // An image whose picture is stored as a PNG (as a file keeps it), every
    // pixel of the given alpha, its display pixels decoded from that PNG as a
    // texture upload makes them.
    CImage* AddPngImage(const char16_t* name, uint8_t alpha)
    {
        CImage* image = Make<CImage>(name);
        CImageBuffer& buffer = *image->GetImageBuffer();
        buffer.SetCompressionSettings({kImageCompressionLossless, 75.0f, 100.0f, 0, 1, {}});
        const std::vector<uint8_t> pixels = imagebuffertest::Ramp(8, 8, alpha);
        buffer.SetPixels(imagebuffertest::Rgba(8, 8), pixels.data(), true);
        std::vector<uint8_t> shown;
        ImagePixelFormat format;
        // Called for its effect on the buffer, which has to decode its stored picture; the
        // returned pixels and format are not used.
        buffer.GetRawBuffer(shown, format);
        // Reading the pixels must leave the buffer stored losslessly, or the tests using this
        // helper would no longer cover a PNG.
        EXPECT_EQ(buffer.GetCompressionSettings().type, kImageCompressionLossless);
        m_Material->AddChild(image);
        return image;
    }

    // Reads the list as it stands and does not walk, so a test can also see the order before
    // sorting.
    std::vector<std::string> Textures() const
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < m_Material->GetImageCount(); ++i)
            names.push_back(m_Material->GetImage(i)->GetName().ToUtf8());
        return names;
    }

    CBlendingModel* m_Model = nullptr;
    CMaterial* m_Material = nullptr;
};

TEST_F(MaterialTest, ANewMaterialHasItsDefaults)
{
    EXPECT_EQ(m_Material->GetTypeName(), CString(u"Material"));
    EXPECT_EQ(m_Material->GetTag(), MakeRenderTag('Z', 'V', 'M', 'A'));
    EXPECT_EQ(m_Material->GetRenderItem(), nullptr);
    EXPECT_EQ(m_Material->GetOpacity(), 100);
    EXPECT_EQ(m_Material->GetEffectiveOpacity(), 1.0f);
    EXPECT_EQ(*m_Material->GetDiffuse(), CColor(0.88f, 0.88f, 0.88f, 1));
    EXPECT_EQ(*m_Material->GetSpecular(), CColor(0.25f, 0.25f, 0.25f, 1));
    EXPECT_EQ(*m_Material->GetAmbient(), CColor(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(m_Material->GetSpecularPower(), 100);
    EXPECT_EQ(m_Material->GetBlendMode(), 0);
    EXPECT_EQ(m_Material->GetCulling(), 2);
    EXPECT_EQ(m_Material->GetZBufferWrite(), 2);
    EXPECT_EQ(m_Material->GetShadeType(), 1);
    EXPECT_EQ(m_Material->GetImageCount(), 0);
}

TEST_F(MaterialTest, EffectiveOpacityAndBlendingFollowTheOpacityAndTheBlendMode)
{
    // Opacities are percentages, the results fractions: effective is the plain product of both
    // opacities, snapped is that value after it has been pulled to 0 or 1 when closer than 0.005
    // to it. For example, 99.6 gives 0.996, which is 0.004 short of 1 and snaps to 1, whereas 99
    // gives 0.99 and stays.
    struct Row {
        float opacity, modelOpacity;
        int32_t blendMode;
        float effective, snapped;
        bool blends;
    };
    // Blending is decided on the snapped value. Mode 0 blends whenever it is below 1, even at 0.
    // Mode 4 blends unless it is 0, so 0.5 percent blends and 0.2 percent does not. The remaining
    // modes listed, -1 included, blend even at full opacity.
    const Row rows[] = {
        {100, 100, 0, 1.0f, 1.0f, false},
        {99.6f, 100, 0, 0.996f, 1.0f, false},
        // A stored 0.995f lies above the margin's upper end.
        {99.5f, 100, 0, 0.995f, 1.0f, false},
        {99, 100, 0, 0.99f, 0.99f, true},
        {100, 50, 0, 0.5f, 0.5f, true},
        {0.2f, 100, 0, 0.002f, 0.0f, true},
        // Exactly the margin is kept.
        {0.5f, 100, 0, 0.005f, 0.005f, true},
        {100, 100, 1, 1.0f, 1.0f, true},
        {100, 100, 2, 1.0f, 1.0f, true},
        {100, 100, 3, 1.0f, 1.0f, true},
        {100, 100, 5, 1.0f, 1.0f, true},
        {100, 100, 6, 1.0f, 1.0f, true},
        {100, 100, 7, 1.0f, 1.0f, true},
        {100, 100, -1, 1.0f, 1.0f, true},
        {100, 100, 4, 1.0f, 1.0f, true},
        {0.5f, 100, 4, 0.005f, 0.005f, true},
        {0.2f, 100, 4, 0.002f, 0.0f, false},
        {0, 100, 4, 0.0f, 0.0f, false},
    };
    for (const Row& row : rows) {
        m_Material->SetOpacity(row.opacity);
        m_Material->SetBlendMode(row.blendMode);
        m_Model->SetOpacity(row.modelOpacity);
        // The walk brings the model's opacity down to the material: 100 under a model at 50 gives
        // 0.5. It has to follow the three setters.
        Walk(*m_Model);
        const std::string what = std::to_string(row.opacity) + " mode " + std::to_string(row.blendMode);
        EXPECT_FLOAT_EQ(m_Material->GetRawEffectiveOpacity(), row.effective) << what;
        EXPECT_EQ(m_Material->GetEffectiveOpacity(), row.snapped) << what;
        EXPECT_EQ(m_Material->NeedsBlending(), row.blends) << what;
        EXPECT_EQ(m_Model->blends, row.blends) << what;
    }
    // One walk per row.
    EXPECT_EQ(m_Statistics.VisitedMaterials, static_cast<int32_t>(std::size(rows)));
}

TEST_F(MaterialTest, ATextureWithTransparencyBlendsWhenItIsATextureSource)
{
    CTestImage* first = AddImage(u"first", 0);
    // The transparent texture is the second one, so the check has to look past an opaque first
    // texture.
    CTestImage* second = AddImage(u"second", 0);
    Walk(*m_Model);
    EXPECT_FALSE(m_Model->blends);
    second->transparency = true;
    // Transparency alone is not enough: a texture that cannot serve as a source has no say in
    // blending.
    second->textureSource = false;
    Walk(*m_Model);
    EXPECT_FALSE(m_Model->blends);
    second->textureSource = true;
    Walk(*m_Model);
    EXPECT_TRUE(m_Model->blends);
    EXPECT_TRUE(first->textureSource);
}

TEST_F(MaterialTest, APngWithAlphaBlendsByItsOpacityPropagate)
{
    CImage* opaque = AddPngImage(u"opaque", 255);
    Walk(*m_Model);
    EXPECT_FALSE(m_Material->NeedsBlending());
    EXPECT_FALSE(m_Model->blends);

    CImage* translucent = AddPngImage(u"translucent", 128);
    Walk(*m_Model);
    EXPECT_TRUE(m_Material->NeedsBlending());
    EXPECT_TRUE(m_Model->blends);
    // Drawn without its alpha, the picture needs no blending; an opaque one
    // told to use alpha anyway does.
    translucent->SetOpacityPropagate(1);
    // No walk in between: the answer is worked out from the images when asked, not remembered from
    // the last walk.
    EXPECT_FALSE(m_Material->NeedsBlending());
    opaque->SetOpacityPropagate(0);
    // The translucent picture still has its alpha switched off, so this result comes from the
    // opaque one alone.
    EXPECT_TRUE(m_Material->NeedsBlending());
}

TEST_F(MaterialTest, TexturesOfMappingTypeTwoComeLastThenByPriority)
{
    CTestImage* a = AddImage(u"a", 2);
    AddImage(u"b", 0);
    // Attached, not yet ordered.
    EXPECT_EQ(Textures(), (std::vector<std::string>{"a", "b"}));
    // The key is -1 until a walk assigns it; mapping type 2 then gets 1.
    EXPECT_EQ(a->GetTextureOrderKey(), -1);
    Walk(*m_Model);
    EXPECT_EQ(Textures(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(a->GetTextureOrderKey(), 1);

    // A newcomer joins the others before the MappingType 2 ones; equal keys
    // and priorities keep their attach order.
    AddImage(u"c", 0);
    AddImage(u"d", 2);
    Walk(*m_Model);
    EXPECT_EQ(Textures(), (std::vector<std::string>{"b", "c", "a", "d"}));

    // Among equal keys, lower priorities first.
    AddImage(u"e", 0, 5);
    AddImage(u"f", 0, -5);
    Walk(*m_Model);
    EXPECT_EQ(Textures(), (std::vector<std::string>{"f", "b", "c", "e", "a", "d"}));

    // Now a ties with b and c in key and priority. It lands behind them although it was attached
    // first, because the stable sort starts from the order the previous walk left (f, b, c, e, a,
    // d), not from the original attach order.
    a->SetMappingType(0);
    Walk(*m_Model);
    EXPECT_EQ(Textures(), (std::vector<std::string>{"f", "b", "c", "a", "e", "d"}));
}

TEST_F(MaterialTest, AnIndexOutsideTheTexturesIsRefused)
{
    // With no textures even index 0 is refused; valid indices run from 0 to the count minus one.
    EXPECT_EQ(ThrownCode([&] { m_Material->GetImage(0); }), kErrorComponent);
    CTestImage* image = AddImage(u"image", 0);
    EXPECT_EQ(m_Material->GetImage(0), image);
    EXPECT_EQ(ThrownCode([&] { m_Material->GetImage(-1); }), kErrorComponent);
    EXPECT_EQ(ThrownCode([&] { m_Material->GetImage(1); }), kErrorComponent);
}

TEST_F(MaterialTest, OnlyImageChildrenAreTexturesAndOnlyWhileTheyAreChildren)
{
    // Images and videos count; other children and image kinds of no image
    // class do not.
    CTestImage* image = AddImage(u"image", 0);
    CTestImage* video = Make<CTestImage>(u"video", kTypeVideo);
    m_Material->AddChild(video);
    m_Material->AddChild(Make<CTestComponent>(u"track", kTypeAnimationTrack));
    // Carries the image type code without being an image class, so the type code alone must not
    // get a child listed.
    m_Material->AddChild(Make<CTestComponent>(u"plain", kTypeImage));
    EXPECT_EQ(Textures(), (std::vector<std::string>{"image", "video"}));

    // Attached again: listed once, at the end.
    m_Material->AddChild(image);
    EXPECT_EQ(Textures(), (std::vector<std::string>{"video", "image"}));

    // Moved to another material, removed, or destroyed: gone from the list.
    CMaterial* other = Make<CMaterial>(u"other");
    // Moved without an explicit removal: attaching to the new material has to take the video off
    // the old one's list.
    other->AddChild(video);
    EXPECT_EQ(Textures(), (std::vector<std::string>{"image"}));
    EXPECT_EQ(other->GetImageCount(), 1);
    m_Material->RemoveChild(image);
    EXPECT_EQ(m_Material->GetImageCount(), 0);
    // Owned by the test, so that it can be destroyed while still attached. The material must drop
    // its entry then, or the list would hold a dangling pointer.
    auto going = std::make_unique<CTestImage>();
    going->Initialize(&m_Host);
    m_Material->AddChild(going.get());
    EXPECT_EQ(m_Material->GetImageCount(), 1);
    going.reset();
    EXPECT_EQ(m_Material->GetImageCount(), 0);
    m_Material->AddChild(image);
    // Clearing all children at once must empty the texture list just as removing a single child
    // does.
    m_Material->RemoveAllChildren(false);
    EXPECT_EQ(m_Material->GetImageCount(), 0);
}

TEST_F(MaterialTest, ARefusedAttachListsNothing)
{
    // A material without a host refuses children: the image must not be
    // listed, or the list would keep it after it goes.
    CMaterial loose;
    auto image = std::make_unique<CTestImage>();
    image->Initialize(&m_Host);
    EXPECT_EQ(ThrownCode([&] { loose.AddChild(image.get()); }), kErrorComponent);
    EXPECT_EQ(loose.GetImageCount(), 0);
    EXPECT_EQ(image->GetParent(), nullptr);
    // The image goes while the material lives on, so a leftover entry would point to freed memory.
    image.reset();
    EXPECT_EQ(loose.GetImageCount(), 0);
}

TEST_F(MaterialTest, AssignCopiesOtherMaterialsOnly)
{
    CMaterial* other = Make<CMaterial>(u"other");
    EXPECT_EQ(ThrownCode([&] { m_Material->Assign(nullptr); }), kErrorComponent);
    other->SetBlendMode(3);
    // The model is a valid node but not a material, so it is ignored without an error and the name
    // stays.
    m_Material->Assign(m_Model);
    EXPECT_EQ(m_Material->GetName(), CString(u"material"));
    m_Material->Assign(other);
    EXPECT_EQ(m_Material->GetName(), CString(u"other"));
    EXPECT_EQ(m_Material->GetBlendMode(), 3);
}

}  // namespace
