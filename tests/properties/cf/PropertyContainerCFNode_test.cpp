/*
 * Checks the conversion of property containers into canonical-form nodes and back. A test fills a
 * container or a node by hand, runs PropertyContainerToCFNode or CFNodeToPropertyContainer on it,
 * and compares the outcome by count, by identifier and by value. Nodes are addressed by
 * canonical-form ids, so run-time ids pass through CFId before a node is read or filled. The last
 * test installs RecordRewrite as the reference rewriter, reads what it saw from g_Rewrite, and
 * puts the earlier rewriter back at the end.
 */
#include "properties/cf/PropertyContainerCFNode.h"

#include <gtest/gtest.h>

#include "properties/PropertyTestSupport.h"
#include "properties/cf/ObjectReferenceRewrite.h"
#include "properties/containers/DynamicParamHolder.h"
#include "properties/containers/Memento.h"
#include "properties/containers/SettingsPropertySet.h"
#include "properties/ids/PropertyLookup.h"
#include "zmfile/cf/CFNode.h"
#include "zmfile/cf/CFSnapshotContext.h"
#include "zmfile/cf/PropertyIdMap.h"

namespace {

// A missing mapping is reported together with the run-time id, but the test goes on, because
// EXPECT_TRUE does not return; the caller then gets 0 unless the lookup wrote something else.
int32_t CFId(int32_t runtimeId)
{
    int32_t cfId = 0;
    EXPECT_TRUE(RuntimeToCFPropertyId(runtimeId, cfId)) << runtimeId;
    return cfId;
}

// Equal values; shared kinds compare by their numbers.
bool SameValue(const CAttribute& a, const CAttribute& b)
{
    // The kinds must agree first: the switch looks only at the kind of a, yet reads both sides
    // through the accessor for that kind.
    if (a.GetType() != b.GetType())
        return false;
    switch (a.GetType()) {
        case ESHAREDVECTOR3:
            return *a.RefSharedVector3() == *b.RefSharedVector3();
        case ESHAREDROTATION:
            return *a.RefSharedRotation() == *b.RefSharedRotation();
        case ESHAREDCOLOR:
            return *a.RefSharedColor() == *b.RefSharedColor();
        default:
            return a == b;
    }
}

TEST(PropertyContainerCFNode, CameraMementoRoundTrips)
{
    CMementoPtr camera = CMemento::Create(kTypeCamera);
    camera->SetId(CGUID(1, 2, 3, 4));
    camera->SetString(kPropertyAssetName, CString(u"eye"));
    camera->SetFloat(kPropertyFov, 45.5f);
    camera->SetBool(kPropertyFogEnable, true);
    camera->SetLong(kPropertyFogType, 1);
    camera->SetColorProperty(kPropertyFogColor, CSharedColor::Make(0.2f, 0.4f, 0.6f, 1.0f));
    camera->SetVector3Property(kPropertyLookAtPoint, CSharedVector3::Make(1.0f, -2.0f, 3.5f));
    auto rotation = CSharedRotation::Make();
    rotation->SetRadians(0.5f, 1.0f, -1.5f);
    camera->SetRotationProperty(kPropertyRotation, rotation);

    CCFNode node(kCFNodeComponent);
    // With false as the last argument the node also gets properties that were never set, which is
    // why the count below is compared with ListPropertyIds and not with the number of setters
    // called above.
    PropertyContainerToCFNode(*camera, node, nullptr, false);
    std::vector<int32_t> ids;
    camera->ListPropertyIds(ids);
    ASSERT_EQ(node.GetPropertyCount(), static_cast<int32_t>(ids.size()));

    CMementoPtr back = CMemento::Create(kTypeCamera);
    std::vector<int> told;
    // Connected before the conversion, so that the changes made by the conversion itself are
    // heard.
    back->GetChangeSignal().connect([&](int id) { told.push_back(id); });
    CFNodeToPropertyContainer(node, *back);
    EXPECT_FALSE(told.empty());
    // The ids come from the source, so properties left at their class default are compared as well
    // as those set above.
    for (int32_t id : ids) {
        CAttribute original;
        CAttribute copy;
        ASSERT_TRUE(GetPropertyAttribute(*camera, id, original));
        ASSERT_TRUE(GetPropertyAttribute(*back, id, copy));
        EXPECT_TRUE(SameValue(original, copy)) << id << " " << original.GetType() << " " << copy.GetType();
    }

    // the colour comes back shared, in an object only the memento holds
    const CSharedColor& fog = back->GetSharedColor(kPropertyFogColor);
    // The reference fog adds no holder of its own, so a count of 1 means that neither the node nor
    // the source camera still shares the colour.
    EXPECT_EQ(fog.GetShareCount(), 1);
    EXPECT_FALSE(fog.SharesWith(camera->GetSharedColor(kPropertyFogColor)));
}

// Contrasts the two modes of writing on a memento in which nothing was set: stored-only gives an
// empty node, the full mode gives one entry for each id of the class.
TEST(PropertyContainerCFNode, StoredOnlyWritesWhatTheContainerStores)
{
    CMementoPtr fresh = CMemento::Create(kTypeCamera);
    CCFNode storedOnly(kCFNodeComponent);
    PropertyContainerToCFNode(*fresh, storedOnly, nullptr, true);
    EXPECT_EQ(storedOnly.GetPropertyCount(), 0);

    CCFNode everything(kCFNodeComponent);
    PropertyContainerToCFNode(*fresh, everything, nullptr, false);
    std::vector<int32_t> ids;
    GetClassPropertyIds(kTypeCamera, ids);
    EXPECT_EQ(everything.GetPropertyCount(), static_cast<int32_t>(ids.size()));
    float fov = 0.0f;
    everything.GetPropertyRef(CFId(kPropertyFov)).GetFloat(fov);
    // Neither the 60 here nor the position below was set by the test; both are class defaults that
    // the full mode wrote out.
    EXPECT_EQ(fov, 60.0f);
    CVector3 position;
    everything.GetPropertyRef(CFId(kPropertyPosition)).GetVector3(position);
    EXPECT_EQ(position, CVector3(0, 0, -600));

    // a settings set writes all nine settings
    CSettingsPropertySet settings;
    // Only 14 is changed. Property 15 is read below as 480 without having been set, so the node
    // holds a mix of stored values and defaults.
    settings.SetLong(14, 800);
    CCFNode settingsNode(kCFNodePresentationSettings);
    PropertyContainerToCFNode(settings, settingsNode, nullptr, false);
    EXPECT_EQ(settingsNode.GetPropertyCount(), 9);
    EXPECT_EQ(settingsNode.GetPropertyRef(CFId(14)).GetLong(), 800);
    EXPECT_EQ(settingsNode.GetPropertyRef(CFId(15)).GetLong(), 480);

    CSettingsPropertySet settingsBack;
    CFNodeToPropertyContainer(settingsNode, settingsBack);
    std::vector<int32_t> stored;
    // Nine values are read back but two are listed as stored; the others arrive with values that
    // were never set and leave no entry. The list runs newest first, so 16 was written after 14.
    settingsBack.GetStoredPropertyIds(stored);
    // the border colour arrives as an object of its own, which is not the table's
    EXPECT_EQ(stored, (std::vector<int32_t>{16, 14}));
}

// The two directions treat an unmatched id differently: reading a node skips it and carries on,
// writing a node raises an error.
TEST(PropertyContainerCFNode, IdentifiersWithoutACounterpart)
{
    CCFNode node(kCFNodeComponent);
    node.SetProperty(CFId(kPropertyFov), CCFValueHolder(CCFValue::NewFloat(30.0f)));
    node.SetProperty(500, CCFValueHolder(CCFValue::NewFloat(1.0f)));  // no run-time property
    CPropertyContainer container;
    CFNodeToPropertyContainer(node, container);
    std::vector<int32_t> stored;
    container.GetStoredPropertyIds(stored);
    // Property 500 vanishes without an error and without an entry, while its neighbour is still
    // taken over.
    EXPECT_EQ(stored, std::vector<int32_t>{kPropertyFov});

    // a run-time identifier without a canonical-form one stops the conversion
    CPropertyContainer scripted;
    scripted.SetLong(300, 1);
    scripted.SetLong(kPropertyWidth, 800);  // newest first: written before 300 fails
    CCFNode out(kCFNodeComponent);
    EXPECT_EQ(ThrownCode([&] { PropertyContainerToCFNode(scripted, out, nullptr, true); }), kErrorGeneric);
    // What was written before the error stays in the node; a caller that catches it holds a partly
    // filled node, here with the width alone.
    EXPECT_EQ(out.GetPropertyCount(), 1);
}

TEST(PropertyContainerCFNode, ParametersCrossAndRecordsWithoutValueAreSkipped)
{
    CCFNode node(kCFNodeComponent);
    CCFParamRecord empty;
    // Only the name is given, so m_Value keeps its initial state, and that is what makes the
    // reader pass over this record.
    empty.m_Name = CCFWideString(u"empty");
    node.AddParamRecord(empty);
    CCFParamRecord speed;
    speed.m_Name = CCFWideString(u"speed");
    speed.m_Value = CCFValueHolder(int32_t{4});
    node.AddParamRecord(speed);

    CMementoPtr behavior = CMemento::Create(kTypeBehavior);
    // A parameter with the same name and the value 1 is in place beforehand, to tell assignment
    // from adding: adding would give a count of 2.
    CBVSParam old;
    old.SetName(CString(u"speed"));
    old.SetType(ELONG);
    old.SetValue(CAttribute(int32_t{1}));
    behavior->GetDynamicParams().Add(old);
    CFNodeToPropertyContainer(node, *behavior);
    const CDynamicParamHolder& parameters = behavior->GetDynamicParams();
    ASSERT_EQ(parameters.GetCount(), 1);  // assigned over the parameter of the same name
    EXPECT_EQ(parameters.GetAt(0).GetValueConst().GetLong(), 4);

    // Parameters are written in stored-only mode too, and the skipped record does not reappear, so
    // one record comes out where two went in.
    CCFNode back(kCFNodeComponent);
    PropertyContainerToCFNode(*behavior, back, nullptr, true);
    ASSERT_EQ(back.GetParamRecordCount(), 1);
    EXPECT_EQ(back.GetParamRecord(0)->m_Name.ToText(), u"speed");
    EXPECT_EQ(back.GetParamRecord(0)->m_Value.GetLong(), 4);
}

// Holds what the rewriter was last called with and how often.
struct CRewriteCall {
    int calls = 0;
    bool absolute = false;
    CVAsset* target = nullptr;
    CString value;
};
// The rewriter is installed as a plain function, which cannot capture test locals, so its record
// has to live at namespace scope.
CRewriteCall g_Rewrite;

// Stands in for the real rewriter: it notes its arguments and overwrites the record with a marker
// text, so a test can see that the change reaches the node.
void RecordRewrite(CPresentation*, CCFParamRecord& record, const CString& value, bool absolute, CVAsset* target)
{
    ++g_Rewrite.calls;
    g_Rewrite.absolute = absolute;
    g_Rewrite.target = target;
    g_Rewrite.value = value;
    record.m_Value = CCFValueHolder(CCFWideString(u"rewritten"));
}

TEST(PropertyContainerCFNode, ObjectReferencesAreRewrittenAsTheContextAsks)
{
    // This is no real object, so nothing on the path may dereference it.
    CVAsset* const target = reinterpret_cast<CVAsset*>(0x1000);  // only passed through
    // The rewriter runs when a context is given and either resolve or pending is set. It is asked
    // for a relative result in just one row, where option is 1, resolve is 1 and there is a
    // target; without the target, or with pending in place of resolve, the same option still gives
    // absolute.
    struct Case {
        const char* name;
        bool withContext;
        uint8_t option;
        uint8_t resolve;
        uint8_t pending;
        CVAsset* target;
        int calls;
        bool absolute;
    } cases[] = {
        {"no context", false, 0, 1, 1, target, 0, false},
        {"resolve, absolute", true, 0, 1, 0, target, 1, true},
        {"resolve, relative to the target", true, 1, 1, 0, target, 1, false},
        {"resolve, relative without a target", true, 1, 1, 0, nullptr, 1, true},
        {"pending", true, 1, 0, 1, target, 1, true},
        {"neither", true, 1, 0, 0, target, 0, false},
    };
    // The earlier rewriter is kept so that tests running later in the same process find it again.
    const ObjectReferenceRewriter previous = SetObjectReferenceRewriter(&RecordRewrite);
    for (const Case& c : cases) {
        CPropertyContainer container;
        CBVSParam reference;
        reference.SetName(CString(u"follow"));
        reference.SetSubtype(1);
        reference.SetValue(CAttribute(u"{00000001-0000-0000-0000-000000000000}"));
        container.GetDynamicParams().Add(reference);
        CCFSnapshotContext context(nullptr, nullptr, c.option, c.resolve);
        context.SetReferencesPending(c.pending);

        // Cleared for each case, as the call count would otherwise add up over the rows.
        g_Rewrite = CRewriteCall();
        CCFNode node(kCFNodeComponent);
        PropertyContainerToCFNode(container, node, c.withContext ? &context : nullptr, true, c.target);
        EXPECT_EQ(g_Rewrite.calls, c.calls) << c.name;
        ASSERT_EQ(node.GetParamRecordCount(), 1);
        CCFWideString text;
        node.GetParamRecord(0)->m_Value.GetString(text);
        // Without a call the reference text must come through unchanged; the recorded arguments
        // then hold only their reset values and are not looked at.
        if (c.calls) {
            EXPECT_EQ(g_Rewrite.absolute, c.absolute) << c.name;
            EXPECT_EQ(g_Rewrite.value, CString(u"{00000001-0000-0000-0000-000000000000}"));
            EXPECT_EQ(text.ToText(), u"rewritten");
        } else {
            EXPECT_EQ(text.ToText(), u"{00000001-0000-0000-0000-000000000000}");
        }
    }
    SetObjectReferenceRewriter(previous);
}

}  // namespace
