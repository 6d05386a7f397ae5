/*
 * Tests the part of a render context that doesn't depend on a graphics API, through a
 * CDrawRecordingContext that records calls in place of drawing. Submit sorts items by tag into a
 * scene, a background and one batch per layer; Render then draws them in order, clears the changed
 * flag and drops the batches. The tests cover the setters and that flag, the order and routing of
 * items, recovery from a failing frame, and the figures written to the frame record. The last
 * group checks that releases of buffers, which may come from another thread, are held back until
 * the start of a following frame.
 */
#include "render/BaseRenderContext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "components/model/ModelBuffer.h"
#include "components/traversal/RenderObject.h"
#include "foundation/threads/TimeSource.h"
#include "playback/controller/FrameRecord.h"
#include "render/RecordingRenderContext.h"
#include "render/ResourceDoubles.h"

namespace {

struct CTagObject : IRenderObject {
    explicit CTagObject(int32_t tag) : tag(tag) {}
    int32_t GetRenderTag() const override { return tag; }
    int32_t tag;
};

// The item keeps only a pointer, so the object has to stay alive until it has been rendered or
// dropped. Objects in these tests are therefore locals of the test body.
RenderItem Item(CTagObject& object, float depth = 0.0f, bool translucent = false)
{
    return {&object, nullptr, depth, translucent};
}

std::vector<std::string> Tags(const std::vector<RenderItem>& items)
{
    std::vector<std::string> tags;
    for (const RenderItem& item : items) {
        // A tag holds four characters with the first in the highest byte, so shifting by 24, 16, 8
        // and 0 reads them in order: 0x5A564242 becomes "ZVBB". Items must have an object, since
        // it is dereferenced without a check.
        const uint32_t tag = static_cast<uint32_t>(item.object->GetRenderTag());
        tags.push_back({static_cast<char>(tag >> 24), static_cast<char>(tag >> 16), static_cast<char>(tag >> 8),
                        static_cast<char>(tag)});
    }
    return tags;
}

TEST(BaseRenderContext, StartsWithThePlayersDefaults)
{
    CDrawRecordingContext context(CRendererInfo::kOpenGL, 4);
    EXPECT_EQ(context.GetClearColor(), CColor(0.8f, 0.0f, 0.4f, 1.0f));
    EXPECT_EQ(context.GetClipRect(), (CPixelRect{0, 0, 1, 1}));
    EXPECT_EQ(context.GetTargetRect(), CPixelRect{});
    EXPECT_EQ(context.GetViewRect(), CPixelRect{});
    // A new context counts as changed before any setter has run.
    EXPECT_TRUE(context.IsChanged());
    EXPECT_EQ(context.GetSampleCount(), 4);
    EXPECT_FALSE(context.GetOption());
    EXPECT_EQ(context.GetFrameStatistics(), nullptr);

    // The base class knows no surface, so the call must leave both arguments as they were; the odd
    // presets make a write visible.
    int32_t width = 7, height = 9;
    context.GetSurfaceSize(width, height);
    EXPECT_EQ(width, 7);
    EXPECT_EQ(height, 9);
}

TEST(BaseRenderContext, CreateStoresTheWindowAndTargetThenInitializes)
{
    CDrawRecordingContext context;
    context.Create(42, {0, 0, 640, 480});
    EXPECT_EQ(context.GetWindow(), 42u);
    EXPECT_EQ(context.GetTargetRect(), (CPixelRect{0, 0, 640, 480}));
    EXPECT_EQ(context.GetInitializeCount(), 1);
}

// The rectangles are listed as left, top, right, bottom. Each axis is treated on its own: with
// left and right both 10 the stored sides are 9 and 11, while a top of 20 and a bottom of 40 stay
// as given.
struct ClipCase {
    CPixelRect given;
    CPixelRect stored;
};

class ClipRect : public testing::TestWithParam<ClipCase> {};

TEST_P(ClipRect, AnEmptySideIsWidenedByAPixelEachWay)
{
    CDrawRecordingContext context;
    context.SetClipRect(GetParam().given);
    EXPECT_EQ(context.GetClipRect(), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClipRect,
                         testing::Values(ClipCase{{10, 20, 10, 20}, {9, 19, 11, 21}},
                                         ClipCase{{10, 20, 10, 40}, {9, 20, 11, 40}},
                                         ClipCase{{10, 20, 30, 20}, {10, 19, 30, 21}},
                                         ClipCase{{10, 20, 30, 40}, {10, 20, 30, 40}}));

// One setter of the changed-flag table: what it stores now, and a different value.
struct ChangedCase {
    // Becomes part of the generated test name, so it has to be unique in the table and made of
    // letters and digits only.
    const char* name;
    std::function<void(CBaseRenderContext&)> setFirst;
    std::function<void(CBaseRenderContext&)> setOther;
    // Whether the setter takes part in the changed flag.
    bool tracked;
};

class ChangedFlag : public testing::TestWithParam<ChangedCase> {};

TEST_P(ChangedFlag, FollowsTheSettersTable)
{
    CDrawRecordingContext context;
    // Storing the value first and then rendering gives a known starting point: the flag is clear
    // and the next call with the same value is a true repeat.
    GetParam().setFirst(context);
    context.Render();  // the frame clears the flag
    ASSERT_FALSE(context.IsChanged());

    GetParam().setFirst(context);
    EXPECT_FALSE(context.IsChanged()) << "the same value again";

    // An untracked setter stores its value without raising the flag, so this line checks both
    // groups with one expectation.
    GetParam().setOther(context);
    EXPECT_EQ(context.IsChanged(), GetParam().tracked) << "a different value";

    // A setter never clears the flag.
    GetParam().setFirst(context);
    EXPECT_EQ(context.IsChanged(), GetParam().tracked);
}

// At namespace scope because the setter functions in the table have no captures. Only its address
// matters in that table; no frame is rendered while it is set.
CFrameRecord g_Record;

INSTANTIATE_TEST_SUITE_P(
    Setters, ChangedFlag,
    testing::Values(
        ChangedCase{"TargetRect",
                    [](auto& c) {
                        c.SetTargetRect({0, 0, 640, 480});
                    },
                    [](auto& c) {
                        c.SetTargetRect({0, 0, 640, 481});
                    },
                    true},
        ChangedCase{"ViewRect",
                    [](auto& c) {
                        c.SetViewRect({0, 0, 320, 240});
                    },
                    [](auto& c) {
                        c.SetViewRect({1, 0, 320, 240});
                    },
                    true},
        ChangedCase{"Flip", [](auto& c) { c.SetFlip(0, 0); }, [](auto& c) { c.SetFlip(0, 1); }, true},
        // The widened rectangle is what is kept, so the same empty one is no change.
        ChangedCase{"EmptyClipRect",
                    [](auto& c) {
                        c.SetClipRect({10, 20, 10, 20});
                    },
                    [](auto& c) {
                        c.SetClipRect({9, 19, 11, 21});
                    },
                    false},
        ChangedCase{"ClipRect",
                    [](auto& c) {
                        c.SetClipRect({10, 20, 30, 40});
                    },
                    [](auto& c) {
                        c.SetClipRect({10, 20, 30, 41});
                    },
                    true},
        ChangedCase{"ScaleMode", [](auto& c) { c.SetScaleMode(1); }, [](auto& c) { c.SetScaleMode(2); }, true},
        ChangedCase{"ClearColor", [](auto& c) { c.SetClearColor(0.1f, 0.2f, 0.3f); },
                    [](auto& c) { c.SetClearColor(0.1f, 0.2f, 0.4f); }, true},
        ChangedCase{"StateOption", [](auto& c) { c.SetStateOption(false); }, [](auto& c) { c.SetStateOption(true); },
                    true},
        ChangedCase{"Option", [](auto& c) { c.SetOption(false); }, [](auto& c) { c.SetOption(true); }, false},
        ChangedCase{"SampleCount", [](auto& c) { c.SetSampleCount(0); }, [](auto& c) { c.SetSampleCount(4); }, false},
        ChangedCase{"FrameStatistics", [](auto& c) { c.SetFrameStatistics(nullptr); },
                    [](auto& c) { c.SetFrameStatistics(&g_Record); }, false}),
    [](const testing::TestParamInfo<ChangedCase>& info) { return info.param.name; });

TEST(BaseRenderContext, ASecondChangeLeavesTheFlagSet)
{
    CDrawRecordingContext context;
    context.Render();
    // The flag has to accumulate. If each setter simply stored the result of its own comparison,
    // the unchanged colour at the end would wipe out the two real changes before it.
    context.SetTargetRect({0, 0, 10, 10});
    context.SetScaleMode(3);
    EXPECT_TRUE(context.IsChanged());
    context.SetClearColor(0.8f, 0.0f, 0.4f);  // the colour it has
    EXPECT_TRUE(context.IsChanged());
}

// The objects of one frame of the scene walk.
struct SceneObjects {
    CTagObject scene{kRenderTagScene};
    CTagObject background{kRenderTagBackground};
    CTagObject layer{kRenderTagLayer};
    CTagObject camera{kRenderTagCamera};
    CTagObject light{kRenderTagLight};
    CTagObject nearModel{kRenderTagModel};
    CTagObject farModel{kRenderTagModel};
    CTagObject nearText{kRenderTagText};
    CTagObject farText{kRenderTagText};
    CTagObject pivot{kRenderTagPivotAxes};
    CTagObject box{kRenderTagBoundingBox};
    CTagObject unknown{MakeRenderTag('Z', 'V', 'X', 'X')};
};

TEST(BaseRenderContext, AFrameDrawsOpaqueNearFirstThenTranslucentFarFirstThenThePivot)
{
    SceneObjects o;
    CDrawRecordingContext context;
    context.Submit(Item(o.scene));
    context.Submit(Item(o.layer));
    context.Submit(Item(o.camera));
    context.Submit(Item(o.light));
    // Submitted far before near on purpose, while the texts go in near before far, so that neither
    // group would come out right in the order of submission.
    context.Submit(Item(o.farModel, 5));
    context.Submit(Item(o.nearModel, 2));
    context.Submit(Item(o.nearText, 2, true));
    context.Submit(Item(o.farText, 5, true));
    context.Submit(Item(o.pivot, 0, true));
    context.Submit(Item(o.unknown, 3));
    context.Render();

    const RecordedFrame& frame = context.GetLastFrame();
    // The scene is kept beside the batches and not in one, so the single batch below comes from
    // the layer.
    EXPECT_EQ(frame.scene.object, &o.scene);
    ASSERT_EQ(frame.batches.size(), 1u);
    const RecordedBatch& batch = frame.batches[0];
    EXPECT_EQ(batch.layer.object, &o.layer);
    EXPECT_EQ(batch.camera.object, &o.camera);
    ASSERT_EQ(batch.lights.size(), 1u);
    // The opaque items come out by rising depth, 2, 3, 5, and the translucent ones by falling
    // depth, 5, 2, with the pivot at 0 behind them.
    std::vector<IRenderObject*> drawn;
    for (const RenderItem& item : batch.items)
        drawn.push_back(item.object);
    // The unknown tag is kept in the order (opaque at 3) but no renderer draws it.
    EXPECT_EQ(drawn,
              (std::vector<IRenderObject*>{&o.nearModel, &o.unknown, &o.farModel, &o.farText, &o.nearText, &o.pivot}));
    EXPECT_EQ(batch.drawnBy, (std::vector<std::string>{"model", "", "model", "text", "text", "pivot"}));
    // The background step runs although no background was submitted. Lights are switched off
    // before the batch's own are set, so none carry over from an earlier layer, and the unknown
    // item leaves no call at all.
    EXPECT_EQ(frame.calls, (std::vector<std::string>{"begin", "scene", "background", "layer", "camera", "lights off",
                                                     "light 0", "model", "model", "text", "text", "pivot", "end"}));
    // Every item that was opened during the frame has been closed again, including the one that no
    // renderer took.
    EXPECT_EQ(context.GetOpenItemCount(), 0);
    EXPECT_TRUE(context.GetBatches().empty());
}

TEST(BaseRenderContext, SubmitRoutesByTag)
{
    SceneObjects o;
    CTagObject secondCamera{kRenderTagCamera};
    CTagObject secondLayer{kRenderTagLayer};
    CDrawRecordingContext context;
    // Before any layer a camera, a light and a model have no batch: dropped.
    context.Submit(Item(o.camera));
    context.Submit(Item(o.light));
    context.Submit(Item(o.farModel));
    context.Submit(Item(o.background));
    context.Submit(Item(o.layer));
    context.Submit(Item(o.camera));
    // A batch holds one camera, so a second one replaces the first, whereas lights are collected.
    context.Submit(Item(secondCamera));
    context.Submit(Item(o.light));
    context.Submit(Item(o.light));
    context.Submit(Item(o.box, 1.0f));
    // A new layer closes the previous batch for good: the model that follows belongs to this one,
    // and the camera of the first batch is not inherited.
    context.Submit(Item(secondLayer));
    context.Submit(Item(o.nearModel));
    // An item without an object is ignored; it neither opens a batch nor joins the current one.
    context.Submit({nullptr, nullptr, 0.0f, false});

    ASSERT_EQ(context.GetBatches().size(), 2u);
    const LayerBatch& first = context.GetBatches()[0];
    EXPECT_EQ(first.camera.object, &secondCamera) << "the camera submitted last";
    EXPECT_EQ(first.lights.size(), 2u);
    EXPECT_EQ(Tags(first.items), (std::vector<std::string>{"ZVBB"}));
    const LayerBatch& second = context.GetBatches()[1];
    EXPECT_EQ(second.camera.object, nullptr);
    EXPECT_EQ(Tags(second.items), (std::vector<std::string>{"ZVMB"}));
    EXPECT_EQ(context.GetBackgroundItem().object, &o.background);

    context.Render();
    const RecordedFrame& frame = context.GetLastFrame();
    ASSERT_EQ(frame.batches.size(), 2u);
    // A layer without a camera draws only itself.
    EXPECT_EQ(frame.calls, (std::vector<std::string>{"begin", "scene", "background", "layer", "camera", "lights off",
                                                     "light 0", "light 1", "box", "layer", "end"}));
    EXPECT_EQ(frame.batches[0].camera.object, &secondCamera);
}

TEST(BaseRenderContext, SceneAndBackgroundStayForTheNextFrameButBatchesDoNot)
{
    SceneObjects o;
    CDrawRecordingContext context;
    // A frame with nothing submitted still goes through the scene and background steps, with null
    // objects.
    context.Render();
    EXPECT_EQ(context.GetLastFrame().calls, (std::vector<std::string>{"begin", "scene", "background", "end"}));
    EXPECT_EQ(context.GetLastFrame().scene.object, nullptr);

    context.Submit(Item(o.scene));
    context.Submit(Item(o.background));
    context.Submit(Item(o.layer));
    context.Render();
    // No submission in between: the second frame still sees the scene and the background, but the
    // layer was used up by the first. Both kept objects must therefore outlive every frame until
    // they are replaced.
    context.Render();
    EXPECT_EQ(context.GetLastFrame().scene.object, &o.scene);
    EXPECT_EQ(context.GetLastFrame().background.object, &o.background);
    EXPECT_TRUE(context.GetLastFrame().batches.empty());
}

TEST(BaseRenderContext, ARenderThatFailsHalfWayLeavesNoBatchBehind)
{
    SceneObjects o;
    CDrawRecordingContext context;
    // Makes the recorder throw at the model. It is opaque and so drawn before the text, which
    // means the frame stops with items still waiting.
    context.failOnTag = kRenderTagModel;
    context.Submit(Item(o.layer));
    context.Submit(Item(o.camera));
    context.Submit(Item(o.nearModel, 1));
    context.Submit(Item(o.farText, 4));
    EXPECT_THROW(context.Render(), CZVExceptionClass);
    // The batches have to go even when Render throws. Otherwise the next frame would draw the
    // abandoned layer and its items again, possibly through pointers to objects that no longer
    // exist.
    EXPECT_TRUE(context.GetBatches().empty());
    EXPECT_EQ(context.GetOpenItemCount(), 0) << "the failed item's transform was put back";

    context.failOnTag = 0;
    CTagObject layer{kRenderTagLayer};
    context.Submit(Item(layer));
    context.Submit(Item(o.camera));
    context.Submit(Item(o.nearText, 2));
    context.Render();
    const RecordedFrame& frame = context.GetLastFrame();
    ASSERT_EQ(frame.batches.size(), 1u);
    EXPECT_EQ(frame.batches[0].layer.object, &layer);
    ASSERT_EQ(frame.batches[0].items.size(), 1u);
    // Only the item of the new frame is drawn; neither the failed model nor the far text of the
    // broken frame comes back.
    EXPECT_EQ(frame.batches[0].items[0].object, &o.nearText);
}

TEST(BaseRenderContext, WritesThePhaseTimesAndResourceCountsIntoTheFrameRecord)
{
    SceneObjects o;
    // Time moves only when a recorded call advances it, so each phase has an exact length that
    // doesn't depend on the machine.
    CManualTimeSource time;
    CallLog log;
    CLoggingTextureManager textures(log);
    CMemoryVertexManager vertices(log);
    CDrawRecordingContext context;
    context.SetTimeSource(time);
    context.UseManagers(&vertices, &textures);
    CImageBuffer image;
    textures.textureBytes = 1024;
    textures.GetTexture(image, false, 0);

    CFrameRecord record;
    context.SetFrameStatistics(&record);
    // Each phase is given its own cost: 100 for the scene, 250 for each model and 40 for the end.
    // With two models the batch phase takes 500, and a step timed in the wrong phase would change
    // two of the three figures.
    context.onCall = [&](const std::string& call) {
        if (call == "scene")
            time.AdvanceMicroseconds(100);
        if (call == "model")
            time.AdvanceMicroseconds(250);
        if (call == "end")
            time.AdvanceMicroseconds(40);
    };
    context.trianglesPerModel = 12;
    record.SetWord(CFrameRecord::kTriangleCount, 5);  // the frame counts its own
    context.Submit(Item(o.layer));
    context.Submit(Item(o.camera));
    context.Submit(Item(o.nearModel));
    context.Submit(Item(o.farModel, 3));
    context.Render();

    // Two models of 12 triangles each give 24. The 5 stored beforehand is overwritten and not
    // added to.
    EXPECT_EQ(record.GetWord(CFrameRecord::kTriangleCount), 24);
    EXPECT_EQ(record.GetWord(CFrameRecord::kRenderBeginTime), 100);
    EXPECT_EQ(record.GetWord(CFrameRecord::kRenderBatchTime), 500);
    EXPECT_EQ(record.GetWord(CFrameRecord::kRenderPresentTime), 40);
    EXPECT_EQ(record.GetWord(CFrameRecord::kTextureCount), 1);
    EXPECT_EQ(record.GetWord(CFrameRecord::kTextureBytes), 1024);
    EXPECT_EQ(record.GetWord(CFrameRecord::kVertexBufferCount), 123456789);
    EXPECT_EQ(record.GetWord(CFrameRecord::kVertexBufferBytes), 123456789);

    // Without a record nothing is written.
    const CFrameRecord::Block before = record.GetCurrent();
    context.SetFrameStatistics(nullptr);
    context.Render();
    EXPECT_EQ(record.GetCurrent(), before);
    context.UseManagers(nullptr, nullptr);
}

// A context with in-memory managers, and shared buffers to make resources from.
class BufferNotifications : public testing::Test {
protected:
    // The context works with managers it is given and doesn't own. The destructor takes them away
    // again while they are still alive, since members are destroyed only after its body has run.
    BufferNotifications() { context.UseManagers(&vertices, &textures); }
    ~BufferNotifications() override { context.UseManagers(nullptr, nullptr); }

    // A model buffer of one triangle, prepared.
    void PrepareModel(CModelBuffer& model)
    {
        const std::vector<int32_t> indices = {0, 1, 2};
        const std::vector<CModelVertex> corners(3);
        model.SetGeometry(3, indices.data(), 3, corners.data());
        // Puts the model's page and index list into the vertex manager, so each prepared model
        // adds one to the index list count.
        vertices.Prepare(model.GetModelData());
    }

    // Declared first because both managers are handed a reference to it and must be destroyed
    // before it.
    CallLog log;
    CLoggingTextureManager textures{log};
    CMemoryVertexManager vertices{log};
    CDrawRecordingContext context;
};

TEST_F(BufferNotifications, ImageReleasesWaitForTheNextFrame)
{
    CImageBuffer image;
    CTextImageBuffer text;
    textures.GetTexture(image, false, 0);
    textures.GetTexture(text, false, 0);
    CGUID neverTextured;
    neverTextured.Data1 = 77;

    context.OnBufferReleased(kBufferKindImage, image.GetKey());
    context.OnBufferReleased(kBufferKindTextImage, neverTextured);
    context.OnBufferReleased(kBufferKindTextImage, text.GetKey());
    context.OnBufferReleased(kBufferKindSound, image.GetKey());
    // Three of the four notifications are queued: sounds are of no concern to the context, while a
    // key that has no texture is accepted unseen. Nothing has been released yet at this point.
    EXPECT_EQ(context.GetPendingReleaseCount(), 3);
    EXPECT_EQ(textures.GetCount(), 2);

    log.clear();
    context.Render();
    EXPECT_EQ(textures.GetCount(), 0);
    EXPECT_EQ(context.GetPendingReleaseCount(), 0);
    // Three queued keys but two releases: the key without a texture is passed over without an
    // error.
    EXPECT_EQ(log, (CallLog{"Release", "Release"}));
}

TEST_F(BufferNotifications, AModelBuffersDeathDropsEveryVertexBufferAtTheNextFrame)
{
    CModelBuffer first, second;
    PrepareModel(first);
    PrepareModel(second);
    ASSERT_EQ(vertices.GetIndexListCount(), 2);

    context.OnBufferReleased(kBufferKindModel, *first.GetUniqueID());
    EXPECT_TRUE(context.IsVertexResetPending());
    // The notification only marks the reset. The buffers stay usable until the next frame begins.
    EXPECT_TRUE(vertices.Contains(second.GetModelData().GetPage(0).GetId()));

    context.Render();
    EXPECT_FALSE(context.IsVertexResetPending());
    // The second model was not released, yet its buffers go as well, because the reset clears the
    // vertex manager completely. Such a model has to be prepared again before it can be drawn.
    EXPECT_FALSE(vertices.Contains(second.GetModelData().GetPage(0).GetId()));
    EXPECT_EQ(vertices.GetVertexBufferCount(), 0);
    EXPECT_EQ(vertices.GetIndexListCount(), 0);
}

TEST_F(BufferNotifications, AnotherPresentationsTurnDropsEveryTextureAndVertexBufferAtTheNextFrame)
{
    CImageBuffer image;
    CTextImageBuffer text;
    CModelBuffer model;
    textures.GetTexture(image, false, 0);
    textures.GetTexture(text, false, 0);
    PrepareModel(model);

    context.DropPresentationResources();
    // As with single releases, the request only takes effect at the next frame, so both textures
    // are still there.
    EXPECT_EQ(textures.GetCount(), 2);
    EXPECT_TRUE(vertices.Contains(model.GetModelData().GetPage(0).GetId()));

    context.Render();
    EXPECT_EQ(textures.GetCount(), 0);
    EXPECT_EQ(vertices.GetVertexBufferCount(), 0);
    EXPECT_EQ(vertices.GetIndexListCount(), 0);
    // Once: what the next frame makes stays.
    textures.GetTexture(image, false, 0);
    context.Render();
    EXPECT_EQ(textures.GetCount(), 1);
}

TEST_F(BufferNotifications, ReleasesArrivingWhileAFrameDrawsWaitForTheNextOne)
{
    CImageBuffer image;
    CModelBuffer model;
    textures.GetTexture(image, false, 0);
    PrepareModel(model);
    const int32_t page = model.GetModelData().GetPage(0).GetId();
    CTagObject layer{kRenderTagLayer}, camera{kRenderTagCamera}, drawn{kRenderTagModel};
    // Runs in the middle of the frame, when the model is drawn. The context took its pending
    // releases before that, so these two must wait; releasing at once would pull the texture and
    // the page away from under the renderer.
    context.onCall = [&](const std::string& call) {
        if (call != "model")
            return;
        context.OnBufferReleased(kBufferKindImage, image.GetKey());
        context.OnBufferReleased(kBufferKindModel, *model.GetUniqueID());
        // The renderer still finds what it draws with.
        EXPECT_NE(textures.FindTexture(image.GetKey()), nullptr);
        EXPECT_TRUE(vertices.Contains(page));
    };
    context.Submit(Item(layer));
    context.Submit(Item(camera));
    context.Submit(Item(drawn));
    context.Render();
    // Still present after the frame has ended, because pending work is done at the start of a
    // frame and not at its end.
    EXPECT_NE(textures.FindTexture(image.GetKey()), nullptr);
    EXPECT_TRUE(vertices.Contains(page));

    // Without this the hook would stay installed with references to the locals above; the next
    // frame is only meant to carry out the waiting releases.
    context.onCall = nullptr;
    context.Render();
    EXPECT_EQ(textures.FindTexture(image.GetKey()), nullptr);
    EXPECT_FALSE(vertices.Contains(page));
}

TEST_F(BufferNotifications, ReleasesFromAnotherThreadAreNeverLost)
{
    constexpr int kImages = 64;
    std::vector<std::unique_ptr<CImageBuffer>> images;
    // Keys are copied out beforehand, so the loader thread reads plain values and doesn't touch
    // the image objects. Those stay alive for the whole test; only their release notifications are
    // simulated.
    std::vector<CGUID> keys;
    for (int i = 0; i < kImages; ++i) {
        images.push_back(std::make_unique<CImageBuffer>());
        keys.push_back(images.back()->GetKey());
        textures.GetTexture(*images.back(), false, 0);
    }
    CModelBuffer model;
    PrepareModel(model);

    // The load thread drops the buffers while the control thread draws.
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (int i = 0; i < kImages; ++i) {
            // Odd numbers report an image and even ones a text image, so both kinds pass through
            // the queue mixed. The model's release falls in the middle, at i = 32, and adds the
            // vertex reset to the race.
            context.OnBufferReleased(i % 2 ? kBufferKindImage : kBufferKindTextImage, keys[static_cast<size_t>(i)]);
            if (i == kImages / 2)
                context.OnBufferReleased(kBufferKindModel, *model.GetUniqueID());
            std::this_thread::yield();
        }
        done = true;
    });
    // Rendering runs on this thread the whole time, so releases arrive before, during and after
    // the moment when a frame takes over the queue.
    while (!done)
        context.Render();
    loader.join();
    // The loop can end with releases that arrived after its last frame had emptied the queue, or
    // without any frame if the loader was quick. This frame, after the join, picks up whatever is
    // left.
    context.Render();

    EXPECT_EQ(textures.GetCount(), 0);
    EXPECT_EQ(vertices.GetIndexListCount(), 0);
    EXPECT_EQ(context.GetPendingReleaseCount(), 0);
}

TEST_F(BufferNotifications, AChangedModelBufferIsReloadedAtItsNextPrepare)
{
    CModelBuffer model;
    PrepareModel(model);
    const int32_t page = model.GetModelData().GetPage(0).GetId();

    // The same identifier and object reported under another kind must have no effect; the kind
    // decides whether the model is looked at.
    context.OnBufferChanged(kBufferKindImage, *model.GetUniqueID(), &model);
    EXPECT_FALSE(vertices.GetRecord(page)->changed);
    context.OnBufferChanged(kBufferKindModel, *model.GetUniqueID(), &model);
    // The change only marks the stored page. Its data is not loaded again until the model is next
    // prepared.
    EXPECT_TRUE(vertices.GetRecord(page)->changed);

    log.clear();
    EXPECT_FALSE(vertices.Prepare(model.GetModelData()));
    // The log was cleared just before, so this is the single store caused by the mark, which the
    // same call also removes. A further Prepare would find nothing marked.
    EXPECT_EQ(log, (CallLog{"Store 0 3"}));
    EXPECT_FALSE(vertices.GetRecord(page)->changed);
}

}  // namespace
