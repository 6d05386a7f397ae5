/*
 * Exercises the choice of a render context by renderer kind. Makers that build recording contexts
 * are registered with a factory, a context is asked for, and the kind read back from it tells
 * which maker ran. Most tests fill a factory of their own, so their makers stay apart. The last
 * one works on the factory the whole process shares and takes its maker out again.
 */
#include "render/RenderContextFactory.h"

#include <gtest/gtest.h>

#include "render/RecordingRenderContext.h"

namespace {

// A factory with a recording context for each of the three kinds.
CRenderContextFactory& FillFactory(CRenderContextFactory& factory)
{
    // Each maker captures its kind by value, since it runs long after the loop variable is gone.
    for (int32_t kind : {CRendererInfo::kOpenGL, CRendererInfo::kDirect3D7, CRendererInfo::kSoftware})
        factory.SetMaker(kind, [kind](const CString&, int32_t samples) {
            return std::make_unique<CDrawRecordingContext>(kind, samples);
        });
    return factory;
}

int32_t KindOf(const std::unique_ptr<CRenderContext>& context)
{
    // A dynamic_cast of null gives null, so a missing context and one of another class both read
    // as 0.
    auto* recording = dynamic_cast<CDrawRecordingContext*>(context.get());
    return recording ? recording->GetKind() : 0;
}

struct KindCase {
    int32_t asked;
    // The kind made, 0 for none.
    int32_t made;
};

class FactoryKinds : public testing::TestWithParam<KindCase> {};

TEST_P(FactoryKinds, MakesContextsOfTheThreeKindsOnly)
{
    CRenderContextFactory factory;
    FillFactory(factory);
    CRendererInfo info;
    info.kind = GetParam().asked;
    EXPECT_EQ(KindOf(factory.ChooseAndCreate(info, u"")), GetParam().made);
}

INSTANTIATE_TEST_SUITE_P(Cases, FactoryKinds,
                         testing::Values(KindCase{2, 2}, KindCase{3, 3}, KindCase{4, 4}, KindCase{5, 0}, KindCase{6, 0},
                                         KindCase{7, 0}, KindCase{0, 0}, KindCase{-1, 0},
                                         // Automatic, without a probe: OpenGL.
                                         KindCase{1, 2}));

TEST(RenderContextFactory, TheProbeResolvesTheAutomaticKindIntoTheInfo)
{
    CRenderContextFactory factory;
    FillFactory(factory);
    // The probe is asked only for the automatic kind. The fresh info below has no kind set and
    // still ends at kSoftware, so automatic is its default.
    factory.SetProbe([] { return CRendererInfo::kSoftware; });
    CRendererInfo info;
    EXPECT_EQ(KindOf(factory.ChooseAndCreate(info, u"")), 4);
    EXPECT_EQ(info.kind, CRendererInfo::kSoftware);

    factory.SetProbe([] { return CRendererInfo::kNone; });
    // The first call wrote kSoftware into the info. Without this reset the info would name a fixed
    // kind and the new probe would not be asked.
    info.kind = CRendererInfo::kAutomatic;
    EXPECT_EQ(factory.ChooseAndCreate(info, u""), nullptr);
    EXPECT_EQ(info.kind, CRendererInfo::kNone);
}

TEST(RenderContextFactory, HandsTheMakerThePathAndTheSampleCount)
{
    CRenderContextFactory factory;
    CString seenPath;
    factory.SetMaker(CRendererInfo::kSoftware, [&](const CString& path, int32_t samples) {
        seenPath = path;
        return std::make_unique<CDrawRecordingContext>(CRendererInfo::kSoftware, samples);
    });
    factory.SetSampleCount(4);
    std::unique_ptr<CRenderContext> context = factory.CreateOfKind(CRendererInfo::kSoftware, u"/tmp/raster");
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(seenPath, CString(u"/tmp/raster"));
    // The 4 travels from SetSampleCount through the maker's argument and the recording context's
    // constructor to the base. The static_cast holds because this maker makes nothing but
    // recording contexts.
    EXPECT_EQ(static_cast<CBaseRenderContext*>(context.get())->GetSampleCount(), 4);
}

TEST(RenderContextFactory, KindsWithoutAMakerMakeNone)
{
    CRenderContextFactory factory;
    EXPECT_EQ(factory.CreateOfKind(CRendererInfo::kOpenGL, u""), nullptr);
    // Kind 6 has no place in the factory, so SetMaker refuses it with false.
    EXPECT_FALSE(factory.SetMaker(6, [](const CString&, int32_t) { return std::unique_ptr<CRenderContext>(); }));
    FillFactory(factory);
    // A null maker is accepted and empties that one kind; the Direct3D 7 maker from FillFactory
    // still works.
    EXPECT_TRUE(factory.SetMaker(CRendererInfo::kOpenGL, nullptr));
    EXPECT_EQ(factory.CreateOfKind(CRendererInfo::kOpenGL, u""), nullptr);
    EXPECT_NE(factory.CreateOfKind(CRendererInfo::kDirect3D7, u""), nullptr);
}

TEST(RenderContextFactory, TheProductionFactoryUsesTheProcesssFactory)
{
    CRenderContextFactory& process = GetRenderContextFactory();
    process.SetMaker(CRendererInfo::kDirect3D7, [](const CString&, int32_t samples) {
        return std::make_unique<CDrawRecordingContext>(CRendererInfo::kDirect3D7, samples);
    });
    CRendererInfo info;
    info.kind = CRendererInfo::kDirect3D7;
    EXPECT_EQ(KindOf(ChooseAndCreateRenderContext(info, u"")), 3);
    // Other tests in the process see the same factory, so the maker must not stay behind.
    process.SetMaker(CRendererInfo::kDirect3D7, nullptr);
    EXPECT_EQ(ChooseAndCreateRenderContext(info, u""), nullptr);
}

}  // namespace
