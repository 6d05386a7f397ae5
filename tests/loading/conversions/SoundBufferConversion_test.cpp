/*
 * Turns stored sound nodes into CSound components and back. NodeOf wraps WAV bytes in a node,
 * CFToSound builds the sound from it or shares the buffer of a cached one, and
 * CFSoundBufferNodeFromBuffer writes the bytes out again. Keep passes each component to the
 * fixture, so the plain pointers used in a test stay valid until it ends.
 */
#include "loading/conversions/SoundBufferConversion.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "components/MediaComponentDoubles.h"
#include "foundation/ThrownCode.h"
#include "loading/conversions/ConvertedComponent.h"
#include "media/sound/SoundTestSupport.h"

namespace {

class SoundBufferConversionTest : public MediaComponentTest {
protected:
    CCFSoundBufferNode NodeOf(const CSoundBytes& bytes)
    {
        CCFSoundBufferNode node;
        node.Allocate(static_cast<int32_t>(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), node.GetData());
        return node;
    }
    template <class Kind>
    Kind* Keep(std::unique_ptr<Kind> component)
    {
        // Taken before the move, which leaves component empty.
        Kind* kept = component.get();
        m_Owned.push_back(std::move(component));
        return kept;
    }
};

TEST_F(SoundBufferConversionTest, LoadingCopiesAndMeasuresTheBytesAndSavingGivesThemBack)
{
    // 22050 frames at 44100 a second last the 0.5 seconds expected below.
    const CSoundBytes wav = MakeWav(CountingFrames(44100 / 2));
    const CCFSoundBufferNode node = NodeOf(wav);
    CSound* sound = Keep(CFToSound(node, &m_Host, CGUID(), nullptr));
    EXPECT_EQ(sound->GetPresentation(), &m_Host);
    EXPECT_FLOAT_EQ(sound->GetDuration(), 0.5f);

    const std::unique_ptr<CCFSoundBufferNode> saved = CFSoundBufferNodeFromBuffer(*sound);
    ASSERT_EQ(saved->GetSize(), static_cast<int32_t>(wav.size()));
    EXPECT_TRUE(std::equal(wav.begin(), wav.end(), saved->GetData()));
    EXPECT_FALSE(sound->GetSoundBuffer()->GetContentID()->IsNull());
}

TEST_F(SoundBufferConversionTest, ReuseByContentSharesTheCachedBufferAndCopiesNothing)
{
    const CSoundBytes wav = MakeWav(CountingFrames(441));
    CSound* cached = Keep(CFToSound(NodeOf(wav), &m_Host, CGUID(), nullptr));
    // Twice as long as the cached sound on purpose: since the content ID matches, these bytes are
    // passed over, and the duration is 441 / 44100 = 0.01 and not 0.02.
    const CCFSoundBufferNode node = NodeOf(MakeWav(CountingFrames(882)));
    CSound* reused = Keep(CFToSound(node, &m_Host, *cached->GetSoundBuffer()->GetContentID(), cached));
    EXPECT_EQ(reused->GetSoundBuffer(), cached->GetSoundBuffer());
    EXPECT_EQ(reused->GetSoundBuffer()->GetSize(), static_cast<int32_t>(wav.size()));
    EXPECT_FLOAT_EQ(reused->GetDuration(), 0.01f);
}

TEST_F(SoundBufferConversionTest, EmptyNodeGivesASilentSoundAndAFailedCreationRaises)
{
    CSound* empty = Keep(CFToSound(CCFSoundBufferNode(), &m_Host, CGUID(), nullptr));
    EXPECT_EQ(empty->GetDuration(), 0.0f);
    EXPECT_EQ(CFSoundBufferNodeFromBuffer(*empty)->GetSize(), 0);

    // The same empty node loaded without trouble above, so the error here comes from creating the
    // component.
    CTestComponentFactory wrongKinds;
    CScopedComponentFactory use(wrongKinds);
    EXPECT_EQ(ThrownCode([&] { CFToSound(CCFSoundBufferNode(), &m_Host, CGUID(), nullptr); }), kErrorConversion);
}

}  // namespace
