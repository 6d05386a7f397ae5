#include "loading/ComponentPreparation.h"

#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ActivationDoubles.h"
#include "LoadFixtures.h"
#include "loading/AssetActivator.h"
#include "loading/CanonicalLoadThread.h"
#include "properties/containers/DynamicParamHolder.h"
#include "zmfile/PresentationFixture.h"
#include "zmfile/payloads/CFScriptBufferNode.h"

using namespace loadtest;

namespace {

const CGUID kBehavior = Id(7);
constexpr int32_t kProgressId = 71;

// Sources of behaviour components, every other one using the behaviour buffer
// (so the end of the read merges its parameters into it and its instance),
// each followed by an instance of it; optionally one source without a class
// after the first pair, which does not convert.
std::vector<uint8_t> BehaviorFile(int32_t sources, bool withUnconvertible = false)
{
    auto root = std::make_unique<CCFNode>(kCFNodePresentation);
    AddNode(*root, kCFNodePresentationSettings).SetProperty(kCFPropVersion, CCFValueHolder(1));
    CCFNode& list = AddNode(*root, kCFNodeComponentList);
    for (int32_t i = 0; i < sources; ++i) {
        CCFNode& source = AddComponent(list, kTypeBehavior, Id(1000 + 2 * i));
        if (i % 2 == 0)
            source.SetProperty(kCFPropBufferId, CCFValueHolder(kBehavior));
        if (i % 3 == 1)
            source.SetProperty(kCFPropParentId, CCFValueHolder(Id(1000)));
        AddComponent(list, kTypeBehavior, Id(1001 + 2 * i))
            .SetProperty(kCFPropSourceId, CCFValueHolder(Id(1000 + 2 * i)));
        if (withUnconvertible && i == 0)
            AddNode(list, kCFNodeComponent).SetProperty(kCFPropId, CCFValueHolder(Id(999)));
    }
    auto behavior = std::make_unique<CCFScriptBufferNode>(presentationfixture::MakeBehavior());
    behavior->SetProperty(kCFPropId, CCFValueHolder(kBehavior));
    behavior->SetProperty(kCFPropClassCode, CCFValueHolder(kTypeBehavior));
    root->AddChild(std::move(behavior));
    return WriteFile(*root);
}

bool UsesTheBehavior(const CCFNode& list, const CCFNode& node)
{
    const CCFNode* source = &node;
    if (node.HasProperty(kCFPropSourceId)) {
        CGUID sourceId;
        node.GetPropertyRef(kCFPropSourceId).GetGuid(sourceId);
        source = nullptr;
        for (int32_t i = 0; i < list.GetChildCount() && !source; ++i) {
            CGUID id;
            list.GetChild(i)->GetPropertyRef(kCFPropId).GetGuid(id);
            if (id == sourceId)
                source = list.GetChild(i);
        }
    }
    return source && source->HasProperty(kCFPropBufferId);
}

// What a container holds, for comparing a prepared conversion with a fresh one.
std::string Describe(CPropertyContainer& values)
{
    std::vector<int32_t> ids;
    values.GetPropertyIds(ids);
    std::string text;
    for (int32_t id : ids)
        text += std::to_string(id) + " ";
    const CDynamicParamHolder* params = values.FindDynamicParams();
    return text + "| " + std::to_string(params ? params->GetCount() : 0) + " parameters";
}

// A source's values and what its activation reads from its node.
std::string DescribeSource(const CPreparedSource& source)
{
    std::string text = Describe(*source.memento);
    for (const CGUID& id : {source.id, source.bufferId, source.parentId})
        text += " " + id.ToString().ToUtf8();
    return text + (source.hasParent ? " with parent" : "");
}

// Takes every list component's prepared result in list order, as the
// activation does; each one must equal a conversion of the node as it is now.
// Answers how many were prepared.
int32_t TakeAllAndCompare(CComponentPreparation& preparation, CMementoRecordMaker& maker, const CCFNode& list)
{
    int32_t prepared = 0;
    for (int32_t i = 0; i < list.GetChildCount(); ++i) {
        const CCFNode& node = *list.GetChild(i);
        CComponentPreparation::CResult result;
        if (!preparation.Take(node, result))
            continue;
        std::string taken, fresh;
        if (node.HasProperty(kCFPropSourceId)) {
            EXPECT_FALSE(result.source.memento) << "component " << i;
            taken = Describe(result.record->GetProperties());
            fresh = Describe(maker.MakeInstanceRecord(node)->GetProperties());
        } else {
            EXPECT_EQ(result.record, nullptr) << "component " << i;
            taken = DescribeSource(result.source);
            fresh = DescribeSource(CAssetActivator::PrepareSource(node));
        }
        ++prepared;
        EXPECT_EQ(taken, fresh) << "component " << i;
    }
    return prepared;
}

const CCFNode& ListOf(const CCanonicalLoader& loader)
{
    return *loader.GetRoot()->GetChild(1);
}

}  // namespace

// Converted at each progress report on the loading thread itself: the
// components the end of the read merges into, and one the activation changes,
// are not taken; one that does not convert leaves the rest in place.
TEST(ComponentPreparation, OnlyUnchangedComponentsAreTakenInListOrder)
{
    CMementoRecordMaker maker;
    CComponentPreparation preparation(maker, 1);
    struct CPrepareOnProgress : CCFLoaderCallback {
        explicit CPrepareOnProgress(CComponentPreparation& p) : preparation(p) {}
        void OnParseProgress(int32_t, int32_t) override { preparation.PrepareFinished(); }
        CComponentPreparation& preparation;
    } progress(preparation);
    CCanonicalLoader loader;
    loader.SetComponentSink(&preparation);
    CMemoryInput input(BehaviorFile(3, true));
    ASSERT_TRUE(loader.Load(input.Get(), &progress));
    preparation.PrepareFinished();

    const CCFNode& list = ListOf(loader);
    ASSERT_EQ(list.GetChildCount(), 7);
    preparation.Forget(*list.GetChild(4));  // the second source's instance
    std::vector<bool> taken;
    for (int32_t i = 0; i < list.GetChildCount(); ++i) {
        const CCFNode& node = *list.GetChild(i);
        CComponentPreparation::CResult result;
        taken.push_back(preparation.Take(node, result));
        EXPECT_EQ(UsesTheBehavior(list, node), node.GetParamRecordCount() > 0) << i;
    }
    // 0 and 1 merged, 2 without a class, 3 taken, 4 forgotten, 5 and 6 merged.
    EXPECT_EQ(taken, (std::vector<bool>{false, false, false, true, false, false, false}));
}

// A component the builder said it is changing is never read again by a
// conversion, even one handed over before and not yet converted: the builder
// changes it without holding the conversion's lock.
TEST(ComponentPreparation, AComponentBeingChangedIsNotConverted)
{
    struct CCountingMaker : CMementoRecordMaker {
        std::unique_ptr<IInstanceRecord> MakeInstanceRecord(const CCFNode& node) override
        {
            ++made;
            return CMementoRecordMaker::MakeInstanceRecord(node);
        }
        int32_t made = 0;
    } maker;
    CComponentPreparation preparation(maker, 1);
    CCFNode list(kCFNodeComponentList);
    CCFNode& source = AddComponent(list, kTypeGroup, Id(1));
    CCFNode& changing = AddComponent(list, kTypeGroup, Id(2));
    changing.SetProperty(kCFPropSourceId, CCFValueHolder(Id(1)));
    CCFNode& unchanged = AddComponent(list, kTypeGroup, Id(3));
    unchanged.SetProperty(kCFPropSourceId, CCFValueHolder(Id(1)));
    for (const CCFNode* node : {&source, &changing, &unchanged})
        preparation.OnComponentFinished(*node);
    preparation.OnComponentChanging(changing);
    preparation.PrepareFinished();

    EXPECT_EQ(maker.made, 1);
    CComponentPreparation::CResult result;
    EXPECT_TRUE(preparation.Take(source, result));
    EXPECT_FALSE(preparation.Take(changing, result));
    EXPECT_TRUE(preparation.Take(unchanged, result));
    EXPECT_NE(result.record, nullptr);
}

// The loading thread builds while the test thread, as the control thread
// does, converts what it was handed: a whole load (whose end merges into
// converted components), a failing file and a stop part-way (the load is held
// at its third progress report until the stop was asked). Nothing prepared
// may differ from a conversion of the finished tree, and after a failure
// nothing is read from the freed tree.
TEST(ComponentPreparation, ConvertingWhileTheFileIsReadIsSafeHoweverTheLoadEnds)
{
    struct CEndSink : ILoadEventSink {
        void PostLoadEvent(const CEvent& event, int32_t) override
        {
            if (event.GetId() != kProgressId)
                ended = true;
            else if (++progress == 3 && stopping) {
                EXPECT_TRUE(HoldUntilStopAsked(*stopping)) << "a stop at the third progress report";
            }
        }
        const CCanonicalLoadThread* stopping = nullptr;
        std::atomic<int32_t> progress{0};
        std::atomic<bool> ended{false};
    };
    const std::vector<uint8_t> whole = BehaviorFile(1500);
    const std::vector<uint8_t> truncated(whole.begin(),
                                         whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * 3 / 4));
    struct Case {
        const char* name;
        const std::vector<uint8_t>& bytes;
        bool stop;
        bool loads;
    } cases[] = {
        {"whole", whole, false, true}, {"truncated", truncated, false, false}, {"stopped", whole, true, false}};
    for (const Case& c : cases) {
        CMementoRecordMaker maker;
        CComponentPreparation preparation(maker, 8);
        CCanonicalLoader loader;
        loader.SetComponentSink(&preparation);
        CMemoryInput input(c.bytes);
        CEndSink sink;
        CCanonicalLoadThread thread(input.Get(), &loader, CEvent(Id(5), 0));
        thread.SetCallbackIds(&sink, 1, kProgressId, 2, 3);
        if (c.stop)
            sink.stopping = &thread;
        thread.Start();
        while (!sink.ended) {
            preparation.PrepareFinished();
            if (c.stop && sink.progress >= 3)
                thread.Stop();
        }
        thread.Stop();  // waits for the thread's end
        preparation.PrepareFinished();
        ASSERT_EQ(loader.GetRoot() != nullptr, c.loads) << c.name;
        if (c.loads)
            TakeAllAndCompare(preparation, maker, ListOf(loader));
    }
}
