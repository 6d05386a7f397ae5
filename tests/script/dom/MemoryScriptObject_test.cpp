// "Memory": the collected heap's figures, collections on request, and the
// tracked size of a component with or without its children.
#include "script/dom/MemoryScriptObject.h"

#include <gtest/gtest.h>

#include "components/asset/Asset.h"
#include "foundation/objects/TrackedObject.h"
#include "script/asset/AssetScriptFixture.h"

namespace {

// The base fixture is set up first, then one layer is attached to one scene, so a script can reach
// a component as scene.layers[0].
class MemoryScriptObjectTest : public AssetScriptTest {
protected:
    void SetUp() override
    {
        AssetScriptTest::SetUp();
        m_Scene = &Make(u"Root", kTypeScene);
        m_Layer = &Make(u"Front", kTypeLayer);
        Attach(*m_Scene, *m_Layer);
    }
    CTestVAsset* m_Scene = nullptr;
    CTestVAsset* m_Layer = nullptr;
};

}  // namespace

TEST_F(MemoryScriptObjectTest, TheFiguresAreTheHeapsAndReadOnly)
{
    EXPECT_EQ(Run(u"Memory.total"), u"1073741823");
    // The array keeps the thousand objects reachable while the figures are read, so the usage
    // cannot be zero.
    EXPECT_EQ(Run(u"var o = []; for (var i = 0; i < 1000; i++) o.push({i: i});"
                  u"[Memory.usage > 0, Memory.available == Memory.total - Memory.usage].join()"),
              u"true,true");
    // Assigning to either figure raises no error and changes nothing, so the script runs on to its
    // last expression.
    EXPECT_EQ(Run(u"Memory.total = 5; Memory.usage = 0; [Memory.total, Memory.usage > 0].join()"), u"1073741823,true");
    EXPECT_EQ(Run(u"[typeof memory, Memory === this.Memory].join()"), u"undefined,true");
}

// Without a scene the collection still runs and the purge has nothing to
// do; neither troubles the script.
TEST_F(MemoryScriptObjectTest, CollectingAndPurgingRaiseNothingInTheScript)
{
    EXPECT_EQ(Run(u"Memory.collectGarbage(1, 2); Memory.deleteUnusedResources('x'); 'on'"), u"on");
}

TEST_F(MemoryScriptObjectTest, SizeOfCountsTheChildrenOnlyWhenAsked)
{
    CTestVAsset& model = Make(u"Box", kTypeModel);
    CTestVAsset& part = Make(u"Part", kTypeGroup);
    Attach(*m_Layer, model);
    ITrackedObject& tracked = model.GetRealAsset()->GetTrackedObject();
    ITrackedObject& child = part.GetRealAsset()->GetTrackedObject();
    // The part joins the box only in the tracked tree and is never attached to the scene, so its
    // size can reach the sum only through the tracked children.
    tracked.AddChild(&child);
    const std::u16string sizes =
        Run(u"var m = scene.layers[0].models.Box; [Memory.sizeOf(m), Memory.sizeOf(m, false), Memory.sizeOf(m, 1)]");
    // The child is taken out before the expected text is built. From here the parent's total no
    // longer holds the child, which is why the child's total is added by hand.
    tracked.RemoveChild(&child);
    const std::u16string expected =
        CString::Formatted(u"%d,%d,%d", tracked.GetTotalSize() + child.GetTotalSize(), tracked.GetOwnSize(),
                           tracked.GetTotalSize() + child.GetTotalSize())
            .ToU16String();
    EXPECT_EQ(sizes, expected);
    // With a child of size zero, the sizes with and without children could not be told apart.
    EXPECT_GT(child.GetTotalSize(), 0);
}

TEST_F(MemoryScriptObjectTest, SizeOfAnythingButAComponentIsAnError)
{
    struct Row {
        const char16_t* call;
        const char16_t* error;
    };
    // A missing argument, a value that is no object (null counts as one) and an object that is no
    // component give three different errors.
    const Row rows[] = {
        {u"Memory.sizeOf()", u"Incorrect Number of Arguments"}, {u"Memory.sizeOf(5)", u"Invalid Type Assignment"},
        {u"Memory.sizeOf(null)", u"Invalid Type Assignment"},   {u"Memory.sizeOf({})", u"Invalid Argument"},
        {u"Memory.sizeOf(Memory)", u"Invalid Argument"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Run(row.call), u"error: " + std::u16string(row.error)) << CString(row.call).ToUtf8();
}
