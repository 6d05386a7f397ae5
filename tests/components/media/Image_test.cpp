/*
 * Tests images on top of shared image buffers: loading from a remote source, the events this
 * posts, connecting and disconnecting, and the texture and opacity settings. An attached image is
 * a sink of its buffer, so one load started through any holder is reported to every attached
 * image. Loads run in the background, so a test must call WaitForRemoteLoad before it looks at the
 * picture or the posted events. Files are written to a scratch directory and handed over as file
 * URLs.
 */
#include "components/media/Image.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <vector>

#include "components/ComponentDoubles.h"
#include "foundation/ScratchDirectory.h"
#include "foundation/ThrownCode.h"
#include "media/buffers/ImageBufferLoader.h"
#include "media/buffers/ImageBufferTestSupport.h"
#include "properties/events/Event.h"
#include "properties/ids/PropertyTable.h"
#include "zmfile/image/ImageErrors.h"

namespace {

using namespace imagebuffertest;

// Records what images post, from whatever thread.
class CPostingHost : public CEventHost {
public:
    void PostLoadEvent(const CEvent& event) override
    {
        // Events can arrive from a loading thread while the test reads the list, so both sides
        // take the lock.
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Posted.push_back(event);
    }
    bool IsClientModeSet() override { return clientMode; }
    // Returns a copy made under the lock, so the caller can walk it without holding the lock while
    // more events arrive.
    std::vector<CEvent> Posted()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Posted;
    }
    bool clientMode = false;

private:
    std::mutex m_Lock;
    std::vector<CEvent> m_Posted;
};

class ImageTest : public ::testing::Test {
protected:
    std::unique_ptr<CImage> MakeImage()
    {
        auto image = std::make_unique<CImage>();
        image->Initialize(&m_Host);
        return image;
    }
    CString FileURL(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before its URL is returned.
        std::ofstream(m_Scratch.Of(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return CString::FromAnsi(("file://" + m_Scratch.Of(name)).c_str());
    }
    // Asking for the raw pixels makes the buffer produce its display pixels, and some tests call
    // this only for that effect. Display widths are powers of two: pictures 20, 40 and 100 wide
    // give 32, 64 and 128.
    static int32_t DisplayWidth(CImage& image)
    {
        std::vector<uint8_t> pixels;
        ImagePixelFormat format;
        image.GetImageBuffer()->GetRawBuffer(pixels, format);
        return format.width;
    }

    CPostingHost m_Host;
    CScratchDirectory m_Scratch;
};

TEST_F(ImageTest, ImagesSharingABufferBothHearTheResultOnTheirOwnAndTheBroadcastTarget)
{
    auto first = MakeImage();
    auto secondOwner = MakeImage();
    CImage& second = *secondOwner;
    // Assign makes the second image use the first one's buffer, so a single load serves both.
    second.Assign(first.get());
    ASSERT_EQ(second.GetImageBuffer(), first->GetImageBuffer());
    first->OnAttach(nullptr);
    first->OnAttach(nullptr);  // attached twice, listed once
    second.OnAttach(nullptr);
    EXPECT_EQ(first->GetImageBuffer()->GetSinkCount(), 2);

    first->SetRemoteSource(FileURL("a.png", PngFile(20, 10)));
    // Without this wait the events and the picture checked below might not be there yet.
    first->GetImageBuffer()->WaitForRemoteLoad();
    EXPECT_TRUE(first->IsRemoteLoaded());
    EXPECT_EQ(DisplayWidth(*first), 32);

    const std::vector<CEvent> posted = m_Host.Posted();
    ASSERT_EQ(posted.size(), 4u);  // two for each image
    for (const CEvent& event : posted)
        EXPECT_EQ(event.GetId(), kEventIdBuffered);
    // The events come in pairs. The first goes to the image's own target; the second goes to the
    // broadcast target, whose words are all ones, and names the image's own target in
    // AlternateSource.
    const CAttribute* alternate = posted[1].FindParameter(CString(u"AlternateSource"));
    ASSERT_NE(alternate, nullptr);
    EXPECT_EQ(alternate->RefGuid(), posted[0].GetTarget());
    EXPECT_EQ(posted[1].GetTarget().GetWord(0), 0xFFFFFFFFu);
    EXPECT_EQ(posted[1].GetTarget().GetWord(3), 0xFFFFFFFFu);
    EXPECT_EQ(posted[0].GetDeliveryFlag(), 1);

    // Removed from the sinks: the next load tells only the first image.
    second.GetImageBuffer()->RemoveSink(&second);
    // PNG bytes under a .gif name make this load fail. Only the first image still listens, so the
    // count goes from 4 to 6 and the new events are at indexes 4 and 5.
    first->SetRemoteSource(FileURL("b.gif", PngFile(4, 4)));
    first->GetImageBuffer()->WaitForRemoteLoad();
    const std::vector<CEvent> after = m_Host.Posted();
    ASSERT_EQ(after.size(), 6u);
    EXPECT_EQ(after[4].GetId(), kEventIdMediaError);
    EXPECT_EQ(DisplayWidth(*first), 32);  // the failed load left the picture
}

// A presentation from the network cannot learn which pictures the
// computer holds; a local one shows them.
TEST_F(ImageTest, LocalPicturesAreOutOfANetworkPresentationsReach)
{
    const CString picture = FileURL("a.png", PngFile(20, 10));
    m_Host.policy = COriginPolicy::ForSource(CString(u"https://shows.example/p.zm"));
    auto image = MakeImage();
    image->OnAttach(nullptr);
    image->SetRemoteSource(picture);
    // The refused source is not even stored in the buffer. No wait is needed, because the refusal
    // is posted before SetRemoteSource returns.
    EXPECT_TRUE(image->GetImageBuffer()->GetRemoteSource().IsEmpty());
    const std::vector<CEvent> posted = m_Host.Posted();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].GetId(), kEventIdMediaError);

    // The same picture is used again with a presentation from the local directory, so only the
    // policy can explain the different outcome.
    m_Host.policy = COriginPolicy::ForSource(m_Scratch.TextOf("p.zm"));
    auto local = MakeImage();
    local->SetRemoteSource(picture);
    local->GetImageBuffer()->WaitForRemoteLoad();
    EXPECT_EQ(DisplayWidth(*local), 32);
}

TEST_F(ImageTest, ConnectFalseRestoresThePreviousPictureAndTrueLoadsAgain)
{
    auto image = MakeImage();
    image->OnAttach(nullptr);
    // The picture held before the remote one is 100 wide and displays at 128, while the remote one
    // is 40 wide and displays at 64. The width therefore tells which of them is showing.
    const std::vector<uint8_t> before = FileBlock(PngFile(100, 100), kImageCodecPngFile);
    image->GetImageBuffer()->SetCompressedData(static_cast<int32_t>(before.size()), before.data(), nullptr);
    const CString url = FileURL("remote.jpg", JpegFile(40, 30));
    image->SetRemoteSource(url);
    image->GetImageBuffer()->WaitForRemoteLoad();
    EXPECT_EQ(DisplayWidth(*image), 64);

    image->SetConnect(true);  // the same URL again starts nothing
    image->SetConnect(false);
    EXPECT_EQ(DisplayWidth(*image), 128);
    EXPECT_TRUE(image->GetImageBuffer()->GetRemoteSource().IsEmpty());

    // The buffer's source was emptied by the disconnect, so the URL to load again must have been
    // kept by the image itself.
    image->SetConnect(true);
    image->GetImageBuffer()->WaitForRemoteLoad();
    EXPECT_EQ(DisplayWidth(*image), 64);
    // Two completed loads post two events each. The repeated connect and the disconnect post
    // nothing.
    EXPECT_EQ(m_Host.Posted().size(), 4u);
}

TEST_F(ImageTest, InClientModeWithoutConnectRemoteSourceLoadsNothing)
{
    m_Host.clientMode = true;
    auto image = MakeImage();
    image->SetRemoteSource(FileURL("a.png", PngFile(4, 4)));
    // SetConnect was never called, so in client mode the source neither starts a load nor reaches
    // the buffer.
    EXPECT_FALSE(image->GetImageBuffer()->IsRemoteLoading());
    EXPECT_TRUE(image->GetImageBuffer()->GetRemoteSource().IsEmpty());
    image->SetRemoteSource(CString());  // an empty source never loads
    EXPECT_TRUE(image->GetImageBuffer()->GetRemoteSource().IsEmpty());
}

TEST_F(ImageTest, MappingTypeEightRebuildsTheTexture)
{
    auto image = MakeImage();
    CImageBuffer& buffer = *image->GetImageBuffer();
    // The steps build on each other: switching to 8 rebuilds, leaving 8 for 3 rebuilds too, and
    // going from 3 to 4 does not involve 8 and leaves the texture alone.
    const struct {
        int32_t type;
        bool rebuilt;
    } steps[] = {{8, true}, {3, true}, {4, false}};
    for (const auto& step : steps) {
        DisplayWidth(*image);  // display pixels exist
        // Cleared in each pass, so that the flag reflects this change of mapping type alone.
        buffer.SetDirty(false);
        image->SetMappingType(step.type);
        EXPECT_EQ(buffer.IsDirty(), step.rebuilt) << step.type;
    }
}

TEST_F(ImageTest, OpacityPropagateTwoUsesAlphaOnlyForATranslucentPicture)
{
    auto image = MakeImage();
    // Lossless, so that the alpha values written below survive compression exactly.
    image->GetImageBuffer()->SetCompressionSettings({kImageCompressionLossless, 75.0f, 100.0f, 0, 1, {}});
    std::vector<uint8_t> pixels = Ramp(16, 16);
    image->GetImageBuffer()->SetPixels(Rgba(16, 16), pixels.data(), true);
    EXPECT_FALSE(image->UsesAlpha());  // before any display pixels: not yet known as translucent
    DisplayWidth(*image);
    EXPECT_FALSE(image->UsesAlpha());
    // With four bytes a pixel, byte 7 is the alpha of the second pixel. One translucent pixel is
    // enough to make the whole picture count as translucent.
    pixels[7] = 200;
    image->GetImageBuffer()->SetPixels(Rgba(16, 16), pixels.data(), true);
    DisplayWidth(*image);
    EXPECT_TRUE(image->UsesAlpha());
    // The picture stays translucent from here on, so the answers depend on the setting alone: 1
    // turns alpha off and 0 turns it on. The setter accepts 3, and the raise comes only when
    // UsesAlpha has to interpret it.
    image->SetOpacityPropagate(1);
    EXPECT_FALSE(image->UsesAlpha());
    image->SetOpacityPropagate(0);
    EXPECT_TRUE(image->UsesAlpha());
    image->SetOpacityPropagate(3);
    EXPECT_EQ(ThrownCode([&] { image->UsesAlpha(); }), kErrorGeneric);
}

TEST_F(ImageTest, TextureSettingsReachTheBufferAndSwapExchangesBuffersForEveryHolder)
{
    auto image = MakeImage();
    image->SetMipMapMode(2);
    image->SetMipMapLODBias(0.5f);
    image->SetAnisotropyDegree(8);
    EXPECT_EQ(image->GetImageBuffer()->GetMipMapMode(), 2);
    EXPECT_EQ(image->GetImageBuffer()->GetMipMapLODBias(), 0.5f);
    EXPECT_EQ(image->GetImageBuffer()->GetAnisotropyDegree(), 8);

    auto other = MakeImage();
    auto sharingOwner = MakeImage();
    CImage& sharing = *sharingOwner;
    // Shares the buffer of image and takes no part in the swap itself. It must still end up with
    // the other buffer, so the exchange has to reach every holder and not only the two images
    // named in the call.
    sharing.Assign(image.get());
    CImageBuffer* mine = image->GetImageBuffer();
    CImageBuffer* theirs = other->GetImageBuffer();
    image->SwapImageBuffer(*other);
    EXPECT_EQ(image->GetImageBuffer(), theirs);
    EXPECT_EQ(sharing.GetImageBuffer(), theirs);
    EXPECT_EQ(other->GetImageBuffer(), mine);
    EXPECT_EQ(ThrownCode([&] { image->Assign(nullptr); }), kErrorComponent);
}

}  // namespace
