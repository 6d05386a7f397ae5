/*
 * Checks how references between assets are written as dotted paths and read back. The first test
 * covers the text rules alone: escaping names and deriving a relative path from two absolute ones.
 * The others run on a small live tree, where ids become absolute or relative paths as the snapshot
 * context or a flag asks, and paths become ids while references are pending. References that
 * cannot be resolved are left as they are and raise no error.
 */
#include "playback/aspects/SnapshotPaths.h"

#include <gtest/gtest.h>

#include "../InstanceRecords.h"
#include "foundation/values/ComponentTypes.h"
#include "playback/presentation/Presentation.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetMediator.h"
#include "playback/vasset/VAssetNode.h"
#include "properties/attributes/Attribute.h"
#include "zmfile/cf/CFBehaviorRecords.h"
#include "zmfile/cf/CFSnapshotContext.h"

namespace {

TEST(SnapshotPaths, EscapingAndRelativePathsFollowTheirSegments)
{
    // A dot separates segments and a backslash escapes, so both get a backslash in front: the name
    // a.b\c becomes a\.b\\c.
    EXPECT_EQ(EscapePathSegment(CString(u"a.b\\c")).ToU16String(), u"a\\.b\\\\c");
    EXPECT_EQ(EscapePathSegment(CString(u"plain")).ToU16String(), u"plain");

    struct Case {
        const char16_t* target;
        const char16_t* from;
        const char16_t* relative;
    };
    // Leading segments that both paths share are dropped, each one left in from becomes "parent",
    // and the rest of target follows. For Scene.Group1.Model2 seen from Scene.Layer2 only Scene is
    // shared, which gives one step up and then Group1.Model2.
    const Case cases[] = {
        {u"Scene.Group1.Model2", u"Scene.Group1.Text3", u"this.parent.Model2"},
        {u"Scene.Group1.Model2", u"Scene.Layer2", u"this.parent.Group1.Model2"},
        {u"Scene.Group1", u"Scene.Group1", u"this"},
        {u"Scene.Group1.Model2", u"Scene.Group1", u"this.Model2"},
        {u"Scene", u"Scene.Group1.Text3", u"this.parent.parent"},
        // Escaped names stay one segment and are written escaped again.
        {u"Scene.a\\.b", u"Scene.c", u"this.parent.a\\.b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeRelativePath(CString(c.target), CString(c.from)).ToU16String(), c.relative)
            << CString(c.target).ToUtf8();
}

// A root scene with a group "Group1" holding "Model2" and "a.b"; each asset's
// name set after instantiation.
class SnapshotPathsTree : public ::testing::Test {
protected:
    SnapshotPathsTree()
    {
        presentation.Initialize(1, nullptr, nullptr, nullptr, nullptr, nullptr);
        presentation.SetInstanceList(playtest::RootSceneList());
        presentation.InstantiateWithVersion(6);
        root = Find(CPresentation::GetRootAssetId());
        group = Add(*root, u"Group1");
        model = Add(*group, u"Model2");
        dotted = Add(*group, u"a.b");
    }
    // The copies are the test's: the presentation owns only its instances.
    ~SnapshotPathsTree() override
    {
        // Children are disposed of before the group that holds them.
        for (CVAsset* asset : {dotted, model, group})
            asset->Dispose(false);
    }
    CVAsset* Find(const CGUID& id) { return presentation.GetAssetMediator().FindById(id); }
    CVAsset* Add(CVAsset& parent, const char16_t* name)
    {
        // Every asset is a copy of its parent, so the group is itself a copy of the root scene.
        // The paths depend only on the names and the places in the tree.
        CVAsset* asset = parent.CreateCopy(false, true);
        asset->SetName(CString(name));
        parent.GetTreeNode()->AddChild(asset);
        return asset;
    }

    CPresentation presentation;
    CVAsset* root = nullptr;
    CVAsset* group = nullptr;
    CVAsset* model = nullptr;
    CVAsset* dotted = nullptr;
};

TEST_F(SnapshotPathsTree, AbsoluteAndRelativePathsOfLiveAssets)
{
    EXPECT_EQ(GetAbsolutePath(&presentation, root).ToU16String(), u"Scene");
    EXPECT_EQ(GetAbsolutePath(&presentation, model).ToU16String(), u"Scene.Group1.Model2");
    // The dot inside the name is escaped; otherwise the path would read as four segments, with b
    // below a.
    EXPECT_EQ(GetAbsolutePath(&presentation, dotted).ToU16String(), u"Scene.Group1.a\\.b");
    EXPECT_EQ(GetRelativePath(&presentation, dotted, model).ToU16String(), u"this.parent.a\\.b");
    // The written path leads back to the asset.
    EXPECT_EQ(model->ResolvePath(GetRelativePath(&presentation, dotted, model)), dotted);
}

TEST_F(SnapshotPathsTree, ReferencesBecomePathsOrIdsAsTheContextAsks)
{
    const CAttribute byId(model->GetId());
    {
        // The last two arguments pick the form: 0, 1 gives absolute paths here, and 1, 1 below
        // gives paths relative to the asset passed in.
        CCFSnapshotContext absolute(presentation.GetLibrary(), &presentation, 0, 1);
        EXPECT_EQ(ResolveReferenceForSnapshot(byId, absolute, dotted).RefString().ToU16String(),
                  u"Scene.Group1.Model2");
    }
    {
        CCFSnapshotContext relative(presentation.GetLibrary(), &presentation, 1, 1);
        EXPECT_EQ(ResolveReferenceForSnapshot(byId, relative, dotted).RefString().ToU16String(), u"this.parent.Model2");
        // An id of no asset stays as it is.
        const CAttribute unknown(CGUID(9, 9, 9, 9));
        EXPECT_EQ(ResolveReferenceForSnapshot(unknown, relative, dotted).GetGuid(), CGUID(9, 9, 9, 9));
    }
    {
        CCFSnapshotContext pending(presentation.GetLibrary(), &presentation, 0, 0);
        // Pending references turn the conversion round: a path is resolved from the given asset
        // and replaced by the id of what it finds.
        pending.SetReferencesPending(1);
        EXPECT_EQ(ResolveReferenceForSnapshot(CAttribute(CString(u"this.parent.Model2")), pending, dotted).GetGuid(),
                  model->GetId());
        const CAttribute nowhere(CString(u"this.parent.Nothing"));
        // A path that leads nowhere keeps its text, so the reference is not lost.
        EXPECT_EQ(ResolveReferenceForSnapshot(nowhere, pending, dotted).RefString().ToU16String(),
                  u"this.parent.Nothing");
    }
}

TEST_F(SnapshotPathsTree, ParameterReferencesAreRewrittenOnlyForKnownAssets)
{
    CCFParamRecord record;
    // With the flag false the path is relative to the last argument. The model is a sibling of
    // that asset, so the path goes one step up and down again.
    ReferenceToPathValue(&presentation, record, model->GetId().ToString(), false, dotted);
    CCFWideString text;
    record.m_Value.GetString(text);
    EXPECT_EQ(std::u16string(text.GetUnits()), u"this.parent.Model2");

    // The same record is used again, and the absolute path replaces the relative one in it.
    ReferenceToPathValue(&presentation, record, model->GetId().ToString(), true, dotted);
    record.m_Value.GetString(text);
    EXPECT_EQ(std::u16string(text.GetUnits()), u"Scene.Group1.Model2");

    CCFParamRecord untouched;
    // Text that is no id leaves the record's value empty, and no asset is needed to start from in
    // that case.
    ReferenceToPathValue(&presentation, untouched, CString(u"not a guid"), true, nullptr);
    EXPECT_TRUE(untouched.m_Value.IsEmpty());
}

}  // namespace
