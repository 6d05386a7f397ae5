/*
 * Converts trees of the older shape and compares the result with trees built by hand in the
 * current shape. The helpers build both sides: Add and Set make nodes and return references for
 * nesting, while ContextComponent, Instance, Link and TimeContext make the larger pieces.
 * CF223Converter flattens hierarchies, time contexts and instances into one component list, moves
 * the buffer nodes over, and refuses trees it does not know. The component ordering and the
 * property rules it relies on are also tested directly, as is the exchange between font nodes and
 * font records.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "zmfile/CFTreeCompare.h"
#include "zmfile/cf/CFNodeTree.h"
#include "zmfile/cf/CanonicalException.h"
#include "zmfile/reader/CF223ContextOrder.h"
#include "zmfile/reader/CF223Converter.h"
#include "zmfile/reader/CFPropertyRules.h"

namespace {

using Zevro::CCanonicalException;

// Used as the id of a time context, and in one test as the id of an instance.
const CGUID kAllOnes(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);

CGUID G(uint32_t n)
{
    return CGUID(n, 0, 0, 0);
}

// The parent takes ownership and appends, so the last child is the new node. The reference stays
// good for as long as the node is in a tree.
CCFNode& Add(CCFNode& parent, int32_t type)
{
    parent.AddChild(std::make_unique<CCFNode>(type));
    return *parent.GetChild(parent.GetChildCount() - 1);
}

// Returns the node so that calls can be nested; they run from the inside out.
CCFNode& Set(CCFNode& node, int32_t id, const CCFValueHolder& value)
{
    node.SetProperty(id, value);
    return node;
}

// Wraps a plain value in a holder. When the value is already a holder both overloads match equally
// well, and the language prefers the plain function above, so this one does not call itself.
template <class T>
CCFNode& Set(CCFNode& node, int32_t id, const T& value)
{
    return Set(node, id, CCFValueHolder(value));
}

CCFNode& SetFloat(CCFNode& node, int32_t id, float value)
{
    return Set(node, id, CCFValueHolder(CCFValue::NewFloat(value)));
}

CCFNode& SetBool(CCFNode& node, int32_t id, uint8_t value)
{
    return Set(node, id, CCFValueHolder(CCFValue::NewBool(value)));
}

CCFParamRecord Param(const char16_t* name, int32_t value)
{
    CCFParamRecord record;
    record.m_Name = CCFWideString(name);
    record.m_Value = CCFValueHolder(value);
    return record;
}

// A component as the converter makes one for a time context.
CCFNode& ContextComponent(CCFNode& list, const CGUID& id, bool withTimeContainer)
{
    CCFNode& component = Set(Add(list, kCFNodeComponent), kCFPropId, id);
    Add(Add(component, kCFNodePlacement), kCFNodeSlideEntry);
    if (withTimeContainer)
        Add(Add(component, kCFNodeTimeContexts), kCFNodeTimeContext);
    return component;
}

// The component must have a placement with a slide entry, as those from ContextComponent do.
CCFNode& SlideOf(CCFNode& component)
{
    return *FindChildOfType(*FindChildOfType(component, kCFNodePlacement), kCFNodeSlideEntry);
}

// For components made with a time container; one made without it has no such child to find.
CCFNode& TimesOf(CCFNode& component)
{
    return *FindChildOfType(*FindChildOfType(component, kCFNodeTimeContexts), kCFNodeTimeContext);
}

// An instance with the two properties every instance must carry.
CCFNode& Instance(CCFNode& list, const CGUID& id)
{
    CCFNode& instance = Set(Add(list, kCFNodeComponent), kCFPropId, id);
    Set(instance, kCFPropClassCode, 7);
    return Set(instance, kCFPropSourceId, 11);
}

// The link's id is that of the instance it places, not an id of its own. Properties 18 and 19 are
// the start and the end.
CCFNode& Link(CCFNode& links, const CGUID& id, const CGUID& parent, int32_t start, int32_t end)
{
    CCFNode& link = Set(Set(Add(links, 33), kCFPropId, id), kCFPropParentId, parent);
    return Set(Set(link, 18, start), 19, end);
}

// Adds a settings node of its own on each call, so a test with two contexts has two settings nodes
// under the root.
CCFNode& TimeContext(CCFNode& root, const CGUID& id, const CGUID& parent)
{
    return Set(Set(Add(Add(root, kCFNodePresentationSettings), kCFNodeTimeContext), kCFPropId, id), kCFPropParentId,
               parent);
}

// Keeps the order of the list, which is part of what the tests check.
std::vector<CGUID> ListIds(CCFNode& root)
{
    std::vector<CGUID> ids;
    CCFNode& list = *FindChildOfType(root, kCFNodeComponentList);
    for (int32_t i = 0; i < list.GetChildCount(); ++i) {
        CGUID id;
        list.GetChild(i)->GetPropertyRef(kCFPropId).GetGuid(id);
        ids.push_back(id);
    }
    return ids;
}

// Returns the first component with the id, or null if the list has none.
CCFNode* ComponentOf(CCFNode& root, const CGUID& id)
{
    CCFNode& list = *FindChildOfType(root, kCFNodeComponentList);
    for (int32_t i = 0; i < list.GetChildCount(); ++i) {
        CGUID each;
        list.GetChild(i)->GetPropertyRef(kCFPropId).GetGuid(each);
        if (each == id)
            return list.GetChild(i);
    }
    return nullptr;
}

TEST(CF223Converter, OlderTreeBecomesTheCurrentShape)
{
    CCFNode old(kCFNodeOlderRoot);
    Set(old, 23, CCFWideString(u"Show"));  // the type-1 rows do not apply to the root
    Set(old, 175, 0x04030201);             // a colour held as a long
    Set(old, 3, 7);                        // dropped
    Set(old, 40, 40);

    CCFNode& buffers = Add(old, 34);
    CCFNode* model = &Add(buffers, kCFNodeModelBuffer);
    CCFNode* image = &Add(buffers, kCFNodeImageBuffer);

    // A hierarchy nested two levels deep, with a child that is not a component.
    CCFNode& top = Add(Add(Add(Add(old, 26), 27), kCFNodeComponentList), kCFNodeComponent);
    // Property 26 and the placement below have no counterpart in the expected tree, while property
    // 50 and the parameter are carried over.
    Set(Set(Set(top, kCFPropId, G(1)), 50, 5), 26, 1);
    top.AddParamRecord(Param(u"speed", 3));
    Add(top, kCFNodePlacement);
    CCFNode& middle = Set(Add(top, kCFNodeComponent), kCFPropId, G(2));
    Set(Add(middle, kCFNodeComponent), kCFPropId, G(3));

    // The all-ones time context, with one time-independent instance and its link.
    CCFNode& context = Set(Set(TimeContext(old, kAllOnes, G(10)), 18, 100), 19, 900);
    // The link gives this instance the parent G(30), for which the tree has no node; the converter
    // makes that component itself.
    CCFNode& instance = Instance(Add(context, kCFNodeComponentList), G(20));
    Set(Set(Set(instance, 24, 4), 50, 1), 26, 1);
    SetFloat(instance, 178, 1.2345f);
    SetFloat(instance, 179, 0.0004f);
    SetBool(instance, 177, 1);
    instance.AddParamRecord(Param(u"size", 8));
    Link(Add(context, 32), G(20), G(30), 10, 50);

    CF223Converter converter;
    std::unique_ptr<CCFNode> converted = converter.Convert(old);

    CCFNode expected(kCFNodePresentation);
    CCFNode& settings = Add(expected, kCFNodePresentationSettings);
    Set(Set(settings, 23, CCFWideString(u"Show")), 40, 40);
    // The lowest byte of the long comes first: 0x04030201 becomes 1, 2, 3, 4. The property moves
    // from 175 to 9.
    Set(settings, 9, CCFValueHolder(CCFValue::NewColor(CCFColor{1, 2, 3, 4})));
    CCFNode& list = Add(expected, kCFNodeComponentList);
    // The context's end, 19, becomes 111, and its start, 18, becomes 112.
    Set(Set(TimesOf(ContextComponent(list, kAllOnes, true)), 111, 900), 112, 100);
    ContextComponent(list, G(10), false);
    ContextComponent(list, G(30), true);
    CCFNode& made = ContextComponent(list, G(20), true);
    Set(Set(Set(made, 24, 4), kCFPropClassCode, 7), kCFPropSourceId, 11);
    // 162 names the parent from the link and 163 the context the instance sat in.
    Set(Set(*FindChildOfType(made, kCFNodePlacement), 162, G(30)), 163, kAllOnes);
    CCFNode& slide = SlideOf(made);
    // The slide entry gets the instance's class code but not its source id, which stays on the
    // component.
    Set(Set(Set(Set(slide, kCFPropId, G(20)), 24, 4), 50, 1), kCFPropClassCode, 7);
    SetBool(slide, 177, 1);
    // The link's 10 to 50 is stored as a start and a length: 50 - 10 = 40.
    Set(Set(slide, 165, 10), 166, 40);
    slide.AddParamRecord(Param(u"size", 8));
    // 1.2345 s becomes 1235 ms and 0.0004 s becomes 0. The instance's property 26 comes out as
    // 114.
    Set(Set(Set(TimesOf(made), 111, 1235), 112, 0), 114, 1);
    CCFNode& a = Set(Set(Add(list, kCFNodeComponent), kCFPropId, G(1)), 50, 5);
    a.AddParamRecord(Param(u"speed", 3));
    // Nesting is turned into siblings: G(2) names G(1) as its parent, and G(3) names G(2).
    Set(Set(Add(list, kCFNodeComponent), kCFPropId, G(2)), kCFPropParentId, G(1));
    Set(Set(Add(list, kCFNodeComponent), kCFPropId, G(3)), kCFPropParentId, G(2));
    Add(expected, kCFNodeModelBuffer);
    Add(expected, kCFNodeImageBuffer);

    EXPECT_EQ(cftest::TreeDifference(expected, *converted), "");
    // The buffer nodes moved, the rest of the old tree stayed.
    EXPECT_EQ(converted->GetChild(2), model);
    EXPECT_EQ(converted->GetChild(3), image);
    EXPECT_EQ(model->GetParent(), converted.get());
    EXPECT_EQ(buffers.GetChildCount(), 0);
    // The placement and the nested component are still there, so hierarchy components are copied,
    // not moved.
    EXPECT_EQ(top.GetChildCount(), 2);
}

TEST(CF223Converter, RootWithEmptySettingsGivesAnEmptyList)
{
    CCFNode old(kCFNodeOlderRoot);
    // The component list is made even when there is nothing to put into it.
    Add(old, kCFNodePresentationSettings);
    std::unique_ptr<CCFNode> converted = CF223Converter().Convert(old);

    CCFNode expected(kCFNodePresentation);
    Add(expected, kCFNodePresentationSettings);
    Add(expected, kCFNodeComponentList);
    EXPECT_EQ(cftest::TreeDifference(expected, *converted), "");
}

TEST(CF223Converter, ChildrenOfTheFirstContextAreRankedByPriority)
{
    CCFNode old(kCFNodeOlderRoot);
    // A context that is its own parent yields one component, not two.
    CCFNode& context = TimeContext(old, G(100), G(100));
    CCFNode& instances = Add(context, kCFNodeComponentList);
    Set(Instance(instances, G(1)), 24, 5);
    Instance(instances, G(2));
    Set(Instance(instances, G(3)), 24, 9);
    CCFNode& links = Add(context, 32);
    for (uint32_t n = 1; n <= 3; ++n)
        Link(links, G(n), G(100), 0, 10);

    std::unique_ptr<CCFNode> converted = CF223Converter().Convert(old);
    // Ranking does not reorder the list: G(3) has the highest priority and still comes last.
    EXPECT_EQ(ListIds(*converted), (std::vector<CGUID>{G(100), G(1), G(2), G(3)}));
    struct Expectation {
        uint32_t id;
        int32_t slidePriority;  // -1: none
    };
    // Priorities 5 and 9 become the ranks 2 and 1, so the highest comes first. G(2) had none and
    // gets none. The rank stands on the slide entry, and the component's own 24 is gone.
    for (Expectation e : {Expectation{1, 2}, Expectation{2, -1}, Expectation{3, 1}}) {
        CCFNode& component = *ComponentOf(*converted, G(e.id));
        EXPECT_FALSE(component.HasProperty(24)) << e.id;
        CCFNode& slide = SlideOf(component);
        if (e.slidePriority < 0)
            EXPECT_FALSE(slide.HasProperty(24)) << e.id;
        else
            EXPECT_EQ(slide.GetPropertyRef(24).GetLong(), e.slidePriority) << e.id;
    }
}

TEST(CF223Converter, SecondsBecomeRoundedMilliseconds)
{
    struct Case {
        float seconds;
        int32_t milliseconds;
    };
    // Half a millisecond is added and the fraction cut off toward zero, so -0.25 s gives -250 +
    // 0.5 = -249.5 and then -249, not -250. Three billion seconds do not fit in 32 bits and come
    // out as INT32_MIN.
    for (Case c :
         {Case{1.2345f, 1235}, Case{0.0004f, 0}, Case{2.0f, 2000}, Case{-0.25f, -249}, Case{3.0e9f, INT32_MIN}}) {
        CCFNode old(kCFNodeOlderRoot);
        CCFNode& instance = Instance(Add(TimeContext(old, G(1), G(1)), kCFNodeComponentList), kAllOnes);
        Set(instance, 26, 1);
        SetFloat(instance, 178, c.seconds);
        // An explicit 114 wins over the value that property 26 would give.
        Set(instance, 114, 3);
        std::unique_ptr<CCFNode> converted = CF223Converter().Convert(old);
        CCFNode& times = TimesOf(*ComponentOf(*converted, kAllOnes));
        EXPECT_EQ(times.GetPropertyRef(111).GetLong(), c.milliseconds) << c.seconds;
        // No 179 was set, so no 112 is made up for it.
        EXPECT_FALSE(times.HasProperty(112));
        EXPECT_EQ(times.GetPropertyRef(114).GetLong(), 3);
    }
}

TEST(CF223Converter, FormerIdsDropStaleComponentsButNeverOneInUse)
{
    CCFNode old(kCFNodeOlderRoot);
    // The context G(20) is known as G(21) from here on, so the instance G(20)
    // names itself as its former id: its own component must survive.
    CCFNode& aliased = Set(TimeContext(old, G(20), G(9)), 174, G(21));
    Set(Instance(Add(aliased, kCFNodeComponentList), G(20)), 170, G(20));
    // An instance whose former id is the parent G(9), and one whose former id
    // is the all-ones context it sits in: both stale components go, while
    // the conversion goes on writing the context's times.
    CCFNode& context = Set(Set(TimeContext(old, kAllOnes, G(8)), 18, 5), 19, 50);
    CCFNode& instances = Add(context, kCFNodeComponentList);
    Set(Instance(instances, G(5)), 170, G(9));
    Set(Instance(instances, G(6)), 170, kAllOnes);

    std::unique_ptr<CCFNode> converted = CF223Converter().Convert(old);
    // G(9) and the all-ones context are gone. G(21) stands in the place of the renamed context,
    // and the rest keep the order in which they were met.
    EXPECT_EQ(ListIds(*converted), (std::vector<CGUID>{G(21), G(20), G(8), G(5), G(6)}));
    EXPECT_EQ(ComponentOf(*converted, G(20))->GetPropertyRef(kCFPropClassCode).GetLong(), 7);
    // The instance's placement must name the context by its new id.
    CGUID context20;
    FindChildOfType(*ComponentOf(*converted, G(20)), kCFNodePlacement)->GetPropertyRef(163).GetGuid(context20);
    EXPECT_EQ(context20, G(21));
}

TEST(CF223Converter, DeepHierarchyConvertsWithoutDeepRecursion)
{
    // Recursion at one call for each level could exhaust the stack at this depth. The older tree
    // is also destroyed when the test ends, which puts the same demand on its destruction.
    constexpr uint32_t kDepth = 100000;
    CCFNode old(kCFNodeOlderRoot);
    CCFNode* parent = &Add(Add(Add(old, 26), 27), kCFNodeComponentList);
    for (uint32_t n = 1; n <= kDepth; ++n)
        parent = &Set(Add(*parent, kCFNodeComponent), kCFPropId, G(n));

    std::unique_ptr<CCFNode> converted = CF223Converter().Convert(old);
    CCFNode& list = *FindChildOfType(*converted, kCFNodeComponentList);
    // One flat list with the outermost component first, so entry n - 1 holds G(n).
    ASSERT_EQ(list.GetChildCount(), static_cast<int32_t>(kDepth));
    CGUID last, lastParent;
    list.GetChild(kDepth - 1)->GetPropertyRef(kCFPropId).GetGuid(last);
    list.GetChild(kDepth - 1)->GetPropertyRef(kCFPropParentId).GetGuid(lastParent);
    EXPECT_EQ(last, G(kDepth));
    EXPECT_EQ(lastParent, G(kDepth - 1));
}

TEST(CF223ContextOrder, LongParentChainsAndCyclesAreSafe)
{
    constexpr uint32_t kDepth = 100000;
    // Owns the components; the vectors hold plain pointers into it and must not outlive it.
    CCFNode holder(kCFNodeComponentList);
    std::vector<CCFNode*> components;
    for (uint32_t n = 1; n <= kDepth; ++n) {
        CCFNode& component = ContextComponent(holder, G(n), false);
        // A priority on each one makes the ranking leave a trace that the last checks can see.
        Set(component, 24, 1);
        if (n > 1)
            Set(*FindChildOfType(component, kCFNodePlacement), 162, G(n - 1));
        components.push_back(&component);
    }
    // Two that name each other, and one that names itself: never placed.
    Set(*FindChildOfType(ContextComponent(holder, G(kDepth + 1), false), kCFNodePlacement), 162, G(kDepth + 2));
    Set(*FindChildOfType(ContextComponent(holder, G(kDepth + 2), false), kCFNodePlacement), 162, G(kDepth + 1));
    Set(*FindChildOfType(ContextComponent(holder, G(kDepth + 3), false), kCFNodePlacement), 162, G(kDepth + 3));
    std::vector<CCFNode*> all = components;
    // Starts at kDepth because the children before it are the chain, which is already in the
    // vector.
    for (int32_t i = static_cast<int32_t>(kDepth); i < holder.GetChildCount(); ++i)
        all.push_back(holder.GetChild(i));

    // Placement starts from a component without a parent. The three in cycles cannot be reached
    // from there, so they are left out and the walk still ends.
    EXPECT_EQ(OrderContextComponents(all), components);
    EXPECT_TRUE(components.front()->HasProperty(24));  // the top is not ranked, only children
    EXPECT_FALSE(components.back()->HasProperty(24));
}

TEST(CF223Converter, TreesOfAnotherShapeAreRefused)
{
    // Tells the two refusals apart: the converter's own exception for a tree of the wrong shape,
    // and the node layer's for a property whose value has the wrong type.
    enum Raises { Converter, Canonical };
    struct Case {
        const char* what;
        std::function<void(CCFNode&)> build;
        Raises raises;
    };
    const std::vector<Case> cases = {
        {"unknown child of the root", [](CCFNode& r) { Add(r, 40); }, Converter},
        {"font node among the buffers", [](CCFNode& r) { Add(Add(r, 34), kCFNodeFontBuffer); }, Converter},
        {"hierarchy without a group", [](CCFNode& r) { Add(Add(r, 26), kCFNodeComponentList); }, Converter},
        {"hierarchy component without id",
         [](CCFNode& r) { Add(Add(Add(Add(r, 26), 27), kCFNodeComponentList), kCFNodeComponent); }, Converter},
        {"hierarchy id that is not a GUID",
         [](CCFNode& r) { Set(Add(Add(Add(Add(r, 26), 27), kCFNodeComponentList), kCFNodeComponent), kCFPropId, 1); },
         Canonical},
        {"time context without parent id",
         [](CCFNode& r) { Set(Add(Add(r, kCFNodePresentationSettings), kCFNodeTimeContext), kCFPropId, G(1)); },
         Converter},
        {"unknown child of a time context", [](CCFNode& r) { Add(TimeContext(r, G(1), G(2)), kCFNodeComponent); },
         Converter},
        {"instance without class code",
         [](CCFNode& r) {
             // Instance sets both required properties, and one is then taken away, so that the
             // missing one is the sole difference from a valid tree.
             Instance(Add(TimeContext(r, G(1), G(2)), kCFNodeComponentList), G(3)).RemoveProperty(kCFPropClassCode);
         },
         Converter},
        {"instance without its source",
         [](CCFNode& r) {
             Instance(Add(TimeContext(r, G(1), G(2)), kCFNodeComponentList), G(3)).RemoveProperty(kCFPropSourceId);
         },
         Converter},
        {"instance of a hierarchy component",
         [](CCFNode& r) {
             // The hierarchy and the time context both use the id G(3), and the converter accepts
             // no second component under one id.
             Set(Add(Add(Add(Add(r, 26), 27), kCFNodeComponentList), kCFNodeComponent), kCFPropId, G(3));
             Instance(Add(TimeContext(r, G(1), G(2)), kCFNodeComponentList), G(3));
         },
         Converter},
        {"link to no component", [](CCFNode& r) { Link(Add(TimeContext(r, G(1), G(2)), 32), G(7), G(1), 0, 1); },
         Converter},
        {"link without its times",
         [](CCFNode& r) { Link(Add(TimeContext(r, G(1), G(2)), 32), G(1), G(2), 0, 1).RemoveProperty(19); }, Converter},
        {"colour from a float", [](CCFNode& r) { SetFloat(r, 175, 1.0f); }, Canonical},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh tree and converter, so nothing from a refused conversion reaches
        // the next.
        CCFNode old(kCFNodeOlderRoot);
        c.build(old);
        CF223Converter converter;
        if (c.raises == Converter)
            EXPECT_THROW(converter.Convert(old), CF223ConverterException) << c.what;
        else
            EXPECT_THROW(converter.Convert(old), CCanonicalException) << c.what;
    }
    // A tree that already has the current root is refused, not passed through.
    CCFNode current(kCFNodePresentation);
    EXPECT_THROW(CF223Converter().Convert(current), CF223ConverterException);
    EXPECT_EQ(std::u16string(CF223ConverterException().GetText()), u"CF223ConverterException");
}

TEST(CF223Converter, LinkLengthWrapsLikeThe32BitTimes)
{
    CCFNode old(kCFNodeOlderRoot);
    CCFNode& context = TimeContext(old, G(1), G(1));
    Instance(Add(context, kCFNodeComponentList), G(2));
    // The length is 2147483647 + 2147483648 = 4294967295, which is -1 in 32 bits. It has to be
    // computed so that it wraps, since signed overflow is undefined in C++.
    Link(Add(context, 32), G(2), G(1), INT32_MIN, INT32_MAX);
    std::unique_ptr<CCFNode> converted = CF223Converter().Convert(old);
    EXPECT_EQ(SlideOf(*ComponentOf(*converted, G(2))).GetPropertyRef(166).GetLong(), -1);
}

TEST(CFPropertyRules, ExactTypeRowsWinAndOthersApplyAnywhere)
{
    struct Case {
        int32_t source;
        int32_t nodeType;
        int32_t target;  // -1: no rule
        ECFPropertyConversion conversion;
    };
    // Property 23 has a rule for type 1 and none for type 25, so that row depends on the node's
    // type. Property 175 is given a colour rule on type 2. A dropped property has the target 0,
    // which differs from having no rule: 24 has none.
    for (Case c : {Case{23, 1, 5, ECFPropertyConversion::Move}, Case{145, 1, 11, ECFPropertyConversion::Move},
                   Case{23, 25, -1, {}}, Case{175, 2, 9, ECFPropertyConversion::ToColor},
                   Case{9, 1, 9, ECFPropertyConversion::ToColor}, Case{0, 2, 0, ECFPropertyConversion::Drop},
                   Case{178, 21, 0, ECFPropertyConversion::Drop}, Case{24, 2, -1, {}}}) {
        const CFPropertyRule* rule = FindPropertyRule(c.source, c.nodeType);
        if (c.target < 0) {
            EXPECT_EQ(rule, nullptr) << c.source;
            // Leaves before the rule is dereferenced, as it is null here.
            continue;
        }
        ASSERT_NE(rule, nullptr) << c.source;
        EXPECT_EQ(rule->m_TargetId, c.target) << c.source;
        EXPECT_EQ(rule->m_Conversion, c.conversion) << c.source;
    }
}

TEST(CF223Converter, FontNodeAndRecordConvertBothWays)
{
    const uint8_t bytes[] = {0, 1, 2, 0xFF};
    CCFFontBufferNode node;
    node.SetName(CCFWideString(u"Plain Face"));
    node.SetData(bytes, 4);
    node.SetStyle(3);

    std::unique_ptr<CFontFileData> record = CF223Converter::NodeToObject(node);
    // The record folds names to lower case, so the trip to the record and back does not restore
    // the capitals of the node's name.
    EXPECT_EQ(record->GetName(), CString(u"plain face"));
    ASSERT_EQ(record->GetSize(), 4);
    // Different addresses with equal contents: the record has a copy and does not depend on the
    // node's lifetime.
    EXPECT_NE(record->GetBytes(), node.GetData());
    EXPECT_TRUE(std::equal(bytes, bytes + 4, record->GetBytes()));
    EXPECT_EQ(record->GetStyle(), 3);

    std::unique_ptr<CCFFontBufferNode> back = CF223Converter::ObjectToNode(*record);
    EXPECT_EQ(back->GetType(), kCFNodeFontBuffer);
    EXPECT_TRUE(back->GetName().Equals(CCFWideString(u"plain face")));
    ASSERT_EQ(back->GetDataSize(), 4);
    EXPECT_TRUE(std::equal(bytes, bytes + 4, back->GetData()));
    EXPECT_EQ(back->GetStyle(), 3);

    CCFFontBufferNode empty;
    // A node without data gives a record of size 0 and not an exception, although the constructor
    // refuses a null block with a nonzero size.
    EXPECT_EQ(CF223Converter::NodeToObject(empty)->GetSize(), 0);
}

}  // namespace
