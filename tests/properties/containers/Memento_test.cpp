/*
 * Tests a property container that answers for a whole class of properties while storing few of
 * them. A read looks in the memento's own records, then in the children it inherits from, then in
 * the class defaults; a write goes to whichever memento holds the value, or is stored where it is
 * made if none does. Reading a shared object counts as a change when it comes from the default,
 * because the memento then stores a copy of its own. Resetting, localizing, flattening, assigning
 * and cloning are checked against these rules, with CSignalLog recording which ids were signalled.
 */
#include "properties/containers/Memento.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "properties/PropertyTestSupport.h"
#include "properties/SignalLog.h"
#include "properties/containers/DynamicParamHolder.h"
#include "properties/ids/PropertyLookup.h"

namespace {

// Lists what the container itself holds, leaving out inherited values and class defaults. That
// makes it the check for whether a read or write created a record.
std::vector<int32_t> StoredIds(const CPropertyContainer& container)
{
    std::vector<int32_t> ids;
    container.GetStoredPropertyIds(ids);
    return ids;
}

// The ids come in the order the class gives them, which need not be the order of stored records,
// so a comparison with StoredIds has to sort both.
std::vector<int32_t> CameraIds()
{
    std::vector<int32_t> ids;
    GetClassPropertyIds(kTypeCamera, ids);
    return ids;
}

// Builds integer parameters (ELONG), so their values are read back with GetLong.
CBVSParam Param(const char16_t* name, int32_t value)
{
    CBVSParam parameter;
    parameter.SetName(CString(name));
    parameter.SetType(ELONG);
    parameter.SetValue(CAttribute(value));
    return parameter;
}

TEST(Memento, AnswersEveryPropertyOfItsClassWithoutStoringThem)
{
    CMementoPtr camera = CMemento::Create(kTypeCamera);
    std::vector<int32_t> ids;
    camera->GetPropertyIds(ids);
    EXPECT_EQ(ids, CameraIds());
    for (int32_t id : ids)
        EXPECT_TRUE(camera->HasProperty(id)) << id;
    EXPECT_FALSE(camera->HasProperty(kPropertyWidth));  // a presentation setting
    EXPECT_EQ(camera->GetFloat(kPropertyFov), 60.0f);
    // This has to stand before the vector read below. Reading a plain float stores nothing, but
    // GetSharedVector3 on a default would put a record into the memento.
    EXPECT_TRUE(StoredIds(*camera).empty());
    EXPECT_EQ(*camera->GetSharedVector3(kPropertyPosition), CVector3(0, 0, -600));  // the camera's own default

    // outside the class and not stored: absent, so the typed getter's fixed default
    const CAttribute* value = nullptr;
    // GetProperty reports the absence by returning false, while the typed getter has no such
    // signal and just gives 0.
    EXPECT_FALSE(camera->GetProperty(kPropertyWidth, value));
    EXPECT_EQ(camera->GetLong(kPropertyWidth), 0);
}

TEST(Memento, ReadingASharedDefaultGivesTheMementoItsOwnObject)
{
    CMementoPtr camera = CMemento::Create(kTypeCamera);
    CSignalLog log(*camera);
    // The caller receives an object it can write to, so the memento first stores a private copy of
    // the default. That new record is signalled like any other change.
    CSharedColor fog = camera->GetSharedColor(kPropertyFogColor);
    EXPECT_EQ(StoredIds(*camera), std::vector<int32_t>{kPropertyFogColor});
    EXPECT_EQ(log.ids, std::vector<int>{kPropertyFogColor});
    // The second read finds the record made by the first, so nothing is stored and the log keeps
    // its single entry.
    camera->GetSharedColor(kPropertyFogColor);
    EXPECT_EQ(log.ids.size(), 1u);  // stored once

    // Changes the colour through the handle. The class default and a newly made camera must both
    // still have red at 0, or one memento's write would leak into all cameras.
    fog->SetRed(1.0f);
    const CAttribute* classDefault = nullptr;
    ASSERT_TRUE(GetClassPropertyDefault(kTypeCamera, kPropertyFogColor, classDefault));
    EXPECT_EQ(classDefault->RefSharedColor()->GetRed(), 0.0f);
    EXPECT_EQ(CMemento::Create(kTypeCamera)->GetSharedColor(kPropertyFogColor)->GetRed(), 0.0f);
}

// The inheriting memento links the one it inherits from with AddChild.
TEST(Memento, InheritsWhatItDoesNotStore)
{
    CMementoPtr base = CMemento::Create(kTypeCamera);
    base->SetFloat(kPropertyFov, 45.0f);
    CMementoPtr slide = CMemento::Create(kTypeCamera);
    slide->AddChild(base);
    // The log is attached after the base got its 45, so it records just the later write that
    // arrives through the slide.
    CSignalLog baseLog(*base);

    EXPECT_EQ(slide->GetFloat(kPropertyFov), 45.0f);  // inherited
    EXPECT_TRUE(slide->IsInherited(kPropertyFov));
    EXPECT_EQ(slide->GetFloat(kPropertyClipNear), 10.0f);  // neither stores it: the class default
    // Inherited reads leave no record behind: both the value from the base and the class default
    // were answered without storing.
    EXPECT_TRUE(StoredIds(*slide).empty());

    // a write of an inherited value goes to the memento that holds it
    EXPECT_TRUE(slide->SetFloat(kPropertyFov, 50.0f));
    EXPECT_EQ(base->GetFloat(kPropertyFov), 50.0f);
    EXPECT_EQ(baseLog.ids, std::vector<int>{kPropertyFov});
    EXPECT_TRUE(StoredIds(*slide).empty());

    // once localized, the value is the slide's own
    slide->LocalizeProperty(kPropertyFov);
    EXPECT_FALSE(slide->IsInherited(kPropertyFov));
    EXPECT_TRUE(slide->SetFloat(kPropertyFov, 30.0f));
    EXPECT_EQ(slide->GetFloat(kPropertyFov), 30.0f);
    EXPECT_EQ(base->GetFloat(kPropertyFov), 50.0f);

    // a property nobody stores is created where it is written
    EXPECT_TRUE(slide->SetFloat(kPropertyClipFar, 900.0f));
    // The order is not that of writing: kPropertyFov was localized first but comes second here.
    EXPECT_EQ(StoredIds(*slide), (std::vector<int32_t>{kPropertyClipFar, kPropertyFov}));
    EXPECT_TRUE(StoredIds(*base) == std::vector<int32_t>{kPropertyFov});

    // Dropping the slide's record of 30 uncovers the base's 50 again. This needs a child to fall
    // back on; without one the record stays.
    slide->ResetProperty(kPropertyFov);
    EXPECT_EQ(slide->GetFloat(kPropertyFov), 50.0f);
    EXPECT_TRUE(slide->IsInherited(kPropertyFov));
}

TEST(Memento, EarlierChildrenWinAndOnlyTheLastChildIsSearchedInDepth)
{
    CMementoPtr top = CMemento::Create(kTypeCamera);
    CMementoPtr first = CMemento::Create(kTypeCamera);
    CMementoPtr last = CMemento::Create(kTypeCamera);
    CMementoPtr underFirst = CMemento::Create(kTypeCamera);
    CMementoPtr underLast = CMemento::Create(kTypeCamera);
    top->AddChild(first);
    top->AddChild(last);
    first->AddChild(underFirst);
    last->AddChild(underLast);

    first->SetFloat(kPropertyFov, 1.0f);
    last->SetFloat(kPropertyFov, 2.0f);
    // Both children store the property, so the one added first supplies it: 1 and not 2.
    EXPECT_EQ(top->FindHolder(kPropertyFov), first.Get());
    EXPECT_EQ(top->GetFloat(kPropertyFov), 1.0f);

    underFirst->SetFloat(kPropertyClipNear, 3.0f);
    // The value 3 sits below the first child, which is not the last one, so the search looks at
    // that child's own records and goes no deeper.
    EXPECT_EQ(top->FindHolder(kPropertyClipNear), nullptr);
    underLast->SetFloat(kPropertyClipNear, 4.0f);
    const CAttribute* value = nullptr;
    // The last child is searched with its own children, so the record in underLast is found. The
    // optional second argument hands back the stored value along with the holder.
    EXPECT_EQ(top->FindHolder(kPropertyClipNear, &value), underLast.Get());
    EXPECT_EQ(value->GetFloat(), 4.0f);
}

TEST(Memento, AddChildIgnoresItselfDuplicatesEmptyHandlesAndCycles)
{
    CMementoPtr a = CMemento::Create(kTypeCamera);
    CMementoPtr b = CMemento::Create(kTypeCamera);
    CMementoPtr c = CMemento::Create(kTypeCamera);
    // Taken before any child exists, so the later comparison measures what the child array adds.
    const int32_t bareUsage = a->GetMemoryUsage();
    // A memento that was its own child would be visited again by its own search, so the call is
    // ignored, as is the empty handle.
    a->AddChild(a);
    a->AddChild(CMementoPtr());
    EXPECT_EQ(a->GetChildCount(), 0);
    a->AddChild(b);
    a->AddChild(b);
    EXPECT_EQ(a->GetChildCount(), 1);
    // One child raises the usage by two handle sizes, so the usage is not simply the child count
    // times the size of a handle.
    EXPECT_EQ(a->GetMemoryUsage(), bareUsage + 2 * static_cast<int32_t>(sizeof(CMementoPtr)));

    // b -> c -> a would make a read from a walk forever
    b->AddChild(c);
    c->AddChild(a);
    // The refusal has to look further than direct children: a reaches c through b, so linking c
    // back to a would close the circle.
    EXPECT_EQ(c->GetChildCount(), 0);
    EXPECT_EQ(a->GetFloat(kPropertyFov), 60.0f);
    // The other reference is the local handle b. The ignored second AddChild must not have taken
    // one, or the count would be 3.
    EXPECT_EQ(b.GetShareCount(), 2);  // a's array holds one reference
    EXPECT_EQ(ThrownCode([&] { a->GetChild(1); }), kErrorGeneric);
}

TEST(Memento, ResetKeepsTheRecordOfAMementoWithoutChildren)
{
    CMementoPtr camera = CMemento::Create(kTypeCamera);
    camera->SetFloat(kPropertyFov, 45.0f);
    // With no child to inherit from, a reset keeps the record, so the value stays 45 and does not
    // go back to the class default of 60.
    camera->ResetProperty(kPropertyFov);
    EXPECT_EQ(camera->GetFloat(kPropertyFov), 45.0f);
    EXPECT_FALSE(camera->IsInherited(kPropertyFov));
    EXPECT_FALSE(camera->IsInherited(kPropertyClipNear));  // nothing to inherit from
}

TEST(Memento, FlattenStoresEveryValueUnshared)
{
    CMementoPtr base = CMemento::Create(kTypeCamera);
    base->SetFloat(kPropertyFov, 45.0f);
    // Reading the colour makes the base store its own copy, which gives the slide a shared object
    // to inherit and the last check a handle to compare with.
    CSharedColor baseFog = base->GetSharedColor(kPropertyFogColor);
    CMementoPtr slide = CMemento::Create(kTypeCamera);
    slide->AddChild(base);
    // Each property of the class gets a record in the slide, whether its value came from the base,
    // like the 45, or from the class defaults. After that nothing is inherited, though the base is
    // still linked.
    slide->Flatten();

    std::vector<int32_t> stored = StoredIds(*slide);
    // Both lists are sorted because the question is which ids are stored, not in which order.
    std::sort(stored.begin(), stored.end());
    std::vector<int32_t> all = CameraIds();
    std::sort(all.begin(), all.end());
    EXPECT_EQ(stored, all);
    EXPECT_FALSE(slide->IsInherited(kPropertyFov));
    EXPECT_EQ(slide->GetFloat(kPropertyFov), 45.0f);
    EXPECT_FALSE(slide->GetSharedColor(kPropertyFogColor).SharesWith(baseFog));

    // a memento that stores nothing yet keeps what it flattens
    CMementoPtr fresh = CMemento::Create(kTypeScene);
    fresh->Flatten();
    std::vector<int32_t> sceneIds;
    GetClassPropertyIds(kTypeScene, sceneIds);
    EXPECT_EQ(StoredIds(*fresh).size(), sceneIds.size());
}

TEST(Memento, CopyPropertiesFromUpdatesOnlyKnownParameters)
{
    CMementoPtr target = CMemento::Create(kTypeBehavior);
    target->SetLong(kPropertyAssetPriority, 1);
    target->GetDynamicParams().Add(Param(u"speed", 1));

    // A plain container serves as the source, so copying does not depend on the source being a
    // memento or having a class.
    CPropertyContainer source;
    source.SetString(kPropertyAssetName, CString(u"mover"));
    source.GetDynamicParams().Add(Param(u"speed", 5));
    source.GetDynamicParams().Add(Param(u"extra", 9));
    // Properties are added or overwritten, but parameters are only updated. The name arrives, the
    // priority the source lacks stays 1, speed goes from 1 to 5, and "extra" is left out because
    // the target has no such parameter.
    target->CopyPropertiesFrom(source);

    EXPECT_EQ(target->GetString(kPropertyAssetName), CString(u"mover"));
    EXPECT_EQ(target->GetLong(kPropertyAssetPriority), 1);
    EXPECT_EQ(target->GetDynamicParams().GetCount(), 1);
    EXPECT_EQ(target->GetDynamicParams().FindByName(CString(u"speed"))->GetValueConst().GetLong(), 5);
}

// An instance's values: its source's, overlaid by its own record's, in the
// order and with the parameters that assigning and then copying give, and
// no later write to one of them reaching another (nothing handed out shared).
TEST(Memento, AssignOverlaidMatchesAssignThenCopyAndSharesNothing)
{
    // The two inputs overlap on purpose. Both set the fog colour and "speed", where the record
    // must win with green and 5, and each also has properties the other lacks, which must all
    // arrive.
    CMementoPtr source = CMemento::Create(kTypeCamera);
    source->SetFloat(kPropertyFov, 45.0f);
    source->SetColorProperty(kPropertyFogColor, CSharedColor::Make(1.0f, 0.0f, 0.0f, 1.0f));
    source->SetString(kPropertyAssetName, CString(u"source"));
    source->GetDynamicParams().Add(Param(u"speed", 1));
    CMementoPtr record = CMemento::Create(kTypeCamera);
    record->SetVector3Property(kPropertyPosition, CSharedVector3::Make(1.0f, 2.0f, 3.0f));
    record->SetColorProperty(kPropertyFogColor, CSharedColor::Make(0.0f, 1.0f, 0.0f, 1.0f));
    record->SetLong(kPropertyAssetPriority, 7);
    record->GetDynamicParams().Add(Param(u"speed", 5));

    // Both results start as groups and must end as cameras, since the type code comes from the
    // source. The two-step result is the reference for the one-step call.
    CMementoPtr expected = CMemento::Create(kTypeGroup);
    expected->Assign(*source);
    expected->CopyPropertiesFrom(*record);
    CMementoPtr overlaid = CMemento::Create(kTypeGroup);
    overlaid->SetLong(kPropertyAssetPriority, 2);  // replaced, as by Assign
    overlaid->AssignOverlaid(*source, *record);

    EXPECT_EQ(overlaid->GetTypeCode(), kTypeCamera);
    // Compares order as well as content, so the one-step call must store records in the same
    // sequence as the two steps.
    EXPECT_EQ(StoredIds(*overlaid), StoredIds(*expected));
    for (int32_t id : StoredIds(*expected)) {
        const CAttribute* mine = nullptr;
        const CAttribute* theirs = nullptr;
        ASSERT_TRUE(overlaid->GetProperty(id, mine) && expected->GetProperty(id, theirs));
        EXPECT_EQ(mine->ToString(), theirs->ToString()) << id;
    }
    EXPECT_EQ(overlaid->GetDynamicParams().GetCount(), 1);
    EXPECT_EQ(overlaid->GetDynamicParams().FindByName(CString(u"speed"))->GetValueConst().GetLong(), 5);

    // The source has no position record, so reading it here makes the source store one. That is
    // harmless at this point because the id lists have already been compared.
    for (const CMementoPtr& input : {source, record}) {
        EXPECT_FALSE(overlaid->GetSharedColor(kPropertyFogColor).SharesWith(input->GetSharedColor(kPropertyFogColor)));
        EXPECT_FALSE(
            overlaid->GetSharedVector3(kPropertyPosition).SharesWith(input->GetSharedVector3(kPropertyPosition)));
    }
    // Three kinds of write follow: replacing a colour, writing through a vector handle, and
    // setting a parameter to 8. The inputs must keep red and green, 1 2 3, and the parameter
    // values 1 and 5.
    overlaid->SetColorProperty(kPropertyFogColor, CSharedColor::Make(0.0f, 0.0f, 1.0f, 1.0f));
    *overlaid->GetSharedVector3(kPropertyPosition) = CVector3(9, 9, 9);
    overlaid->GetDynamicParams().FindByName(CString(u"speed"))->SetValue(CAttribute(int32_t{8}));
    EXPECT_EQ(*source->GetSharedColor(kPropertyFogColor), CColor(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(*record->GetSharedColor(kPropertyFogColor), CColor(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(*record->GetSharedVector3(kPropertyPosition), CVector3(1, 2, 3));
    EXPECT_EQ(source->GetDynamicParams().FindByName(CString(u"speed"))->GetValueConst().GetLong(), 1);
    EXPECT_EQ(record->GetDynamicParams().FindByName(CString(u"speed"))->GetValueConst().GetLong(), 5);
}

TEST(Memento, ClonesCopyRecordsAndParametersButNotChildrenOrListeners)
{
    CMementoPtr base = CMemento::Create(kTypeCamera);
    CMementoPtr source = CMemento::Create(kTypeCamera);
    source->AddChild(base);
    source->SetColorProperty(kPropertyFogColor, CSharedColor::Make(1.0f, 0.0f, 0.0f, 1.0f));
    source->GetDynamicParams().Add(Param(u"p", 3));
    CSignalLog log(*source);

    // Runs CloneMemento and the copy constructor through the same checks, so the two ways of
    // copying cannot drift apart.
    for (CMementoPtr clone : {source->CloneMemento(), CMementoPtr(new CMemento(*source))}) {
        EXPECT_EQ(clone->GetTypeCode(), kTypeCamera);
        EXPECT_EQ(clone->GetChildCount(), 0);
        EXPECT_EQ(StoredIds(*clone), std::vector<int32_t>{kPropertyFogColor});
        EXPECT_FALSE(clone->GetSharedColor(kPropertyFogColor).SharesWith(source->GetSharedColor(kPropertyFogColor)));
        EXPECT_EQ(clone->GetDynamicParams().GetCount(), 1);
        // If the listeners had been copied, this write would show up in the source's log, which is
        // checked as empty after the loop. Reading the source's fog colour adds nothing to it
        // either, since that colour is already stored.
        clone->SetFloat(kPropertyFov, 1.0f);
    }
    EXPECT_TRUE(log.ids.empty());
}

TEST(Memento, AssignReplacesTypeCodeValuesAndParametersInPlace)
{
    CMementoPtr source = CMemento::Create(kTypeCamera);
    source->SetColorProperty(kPropertyFogColor, CSharedColor::Make(1.0f, 0.0f, 0.0f, 1.0f));
    source->GetDynamicParams().Add(Param(u"p", 3));
    CMementoPtr base = CMemento::Create(kTypeGroup);
    CMementoPtr target = CMemento::Create(kTypeGroup);
    target->AddChild(base);
    target->SetLong(kPropertyAssetPriority, 4);
    // A second handle to the same object. The checks go through it to prove that Assign changes
    // the object itself and does not swap in a new one, so other holders of the handle see the new
    // values.
    CMementoPtr sharer = target;

    target->Assign(*source);
    EXPECT_EQ(sharer->GetTypeCode(), kTypeCamera);
    // The priority of 4 written earlier is gone: Assign drops records the source lacks, where
    // CopyPropertiesFrom would keep them.
    EXPECT_EQ(StoredIds(*sharer), std::vector<int32_t>{kPropertyFogColor});
    EXPECT_FALSE(sharer->GetSharedColor(kPropertyFogColor).SharesWith(source->GetSharedColor(kPropertyFogColor)));
    EXPECT_EQ(sharer->GetDynamicParams().GetCount(), 1);
    // Children belong to the target and survive the assignment, so it goes on inheriting from its
    // base.
    EXPECT_EQ(sharer->GetChildCount(), 1);

    // Assigning a memento to itself must not clear the records it is about to read from.
    target->Assign(*target);
    EXPECT_EQ(StoredIds(*target), std::vector<int32_t>{kPropertyFogColor});
}

TEST(Memento, IdAndNames)
{
    CMementoPtr camera = CMemento::Create(kTypeCamera);
    EXPECT_EQ(camera->GetId(), CGUID());
    camera->SetId(CGUID(1, 2, 3, 4));
    EXPECT_EQ(camera->GetId(), CGUID(1, 2, 3, 4));
    int32_t id = 0;
    // The search ignores case, unlike the names of dynamic parameters, which must match exactly.
    EXPECT_TRUE(camera->FindPropertyId(CString(u"fOV"), id));
    EXPECT_EQ(id, kPropertyFov);
    // The search covers the memento's class alone, so a name no camera property has is not found.
    EXPECT_FALSE(camera->FindPropertyId(CString(u"Width"), id));
}

}  // namespace
