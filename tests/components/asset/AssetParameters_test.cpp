/*
 * Checks a component's named parameters and its dealings with other instances of the same asset.
 * Parameters are added, replaced and removed through the component and read back through its
 * memento. For instances, CTestMediator answers from a plain vector of entries, and the address of
 * an entry serves as the virtual asset pointer. InstancesTest fills that vector and plugs the
 * mediator into the host; a second mediator plays the library. Change signals of the mementos
 * record which components a property write really reached, and in what order.
 */
#include <gtest/gtest.h>

#include <map>

#include "../ComponentDoubles.h"
#include "../NullVAssetMediator.h"
#include "components/asset/Asset.h"
#include "components/asset/VAssetMediator.h"
#include "foundation/ThrownCode.h"
#include "properties/containers/BVSParam.h"
#include "properties/containers/DynamicParamHolder.h"
#include "properties/ids/PropertyTable.h"

namespace {

// Builds an integer parameter; its type is set to ELONG to match the value, which is read back
// with GetLong.
CBVSParam Param(const char16_t* name, int32_t value)
{
    CBVSParam param;
    param.SetName(CString(name));
    param.SetType(ELONG);
    param.SetValue(CAttribute(value));
    return param;
}

using ParametersTest = ComponentTest;

TEST_F(ParametersTest, ParametersLiveInTheMementoByName)
{
    CAsset* behavior = Make(kTypeBehavior, u"behavior");
    EXPECT_EQ(behavior->GetParameterCount(), 0);
    // While no parameter has been added, an index gives null instead of an error. Compare index 2
    // below, which throws once two parameters exist.
    EXPECT_EQ(behavior->GetParameterAt(0), nullptr);
    EXPECT_EQ(behavior->FindParameter(CString(u"speed")), nullptr);
    // Removing an unknown name and clearing an empty set must pass without an error.
    behavior->RemoveParameter(CString(u"speed"));
    behavior->ClearParameters();

    behavior->AddParameter(Param(u"speed", 1));
    behavior->AddParameter(Param(u"size", 2));
    // A name already present is replaced in place: the count stays at 2 and speed keeps index 0,
    // now with the value 3.
    behavior->AddParameter(Param(u"speed", 3));
    ASSERT_EQ(behavior->GetParameterCount(), 2);
    EXPECT_EQ(behavior->GetParameterAt(0)->GetValueConst().GetLong(), 3);
    EXPECT_EQ(behavior->FindParameter(CString(u"size")), behavior->GetParameterAt(1));
    EXPECT_EQ(ThrownCode([&] { behavior->GetParameterAt(2); }), kErrorGeneric);
    EXPECT_EQ(behavior->GetMemento().FindDynamicParams()->GetCount(), 2);

    behavior->RemoveParameter(CString(u"speed"));
    EXPECT_EQ(behavior->GetParameterCount(), 1);
    EXPECT_EQ(behavior->GetParameterAt(0)->GetName(), CString(u"size"));
    behavior->ClearParameters();
    EXPECT_EQ(behavior->GetParameterCount(), 0);
}

TEST_F(ParametersTest, EveryParameterOperationNeedsTheMemento)
{
    CTestComponent bare(kTypeBehavior);  // never initialised
    const CString name(u"speed");
    // Reading fails here too, whereas an initialised component without parameters answers 0 or
    // null.
    const std::function<void()> operations[] = {
        [&] { bare.AddParameter(Param(u"speed", 1)); },
        [&] { bare.RemoveParameter(name); },
        [&] { bare.FindParameter(name); },
        [&] { bare.GetParameterCount(); },
        [&] { bare.GetParameterAt(0); },
        [&] { bare.ClearParameters(); },
    };
    for (const auto& operation : operations)
        EXPECT_EQ(ThrownCode(operation), kErrorGeneric);
}

// Virtual assets stand in as addresses: components never look inside them.
class CTestMediator : public CNullVAssetMediator {
public:
    struct Entry {
        CGUID id;
        CAsset* component;
    };
    // The first entry of the id, or the one set.
    CVAsset* FindById(const CGUID& id) override
    {
        // A pointer set by the test wins over the entries, whatever id is asked for.
        if (found)
            return found;
        std::vector<CVAsset*> all = FindAssets(id);
        return all.empty() ? nullptr : all.front();
    }
    std::vector<CVAsset*> FindAssets(const CGUID& id) override
    {
        // This local hides the member of the same name, so the pointer set for FindById has no
        // effect on this list. The order of the entries is kept, and the index checks rely on it.
        std::vector<CVAsset*> found;
        for (Entry& entry : entries)
            if (entry.id == id)
                found.push_back(AssetOf(entry));
        return found;
    }
    CAsset* LoadRealAsset(CVAsset* asset) override
    {
        // Counted so that a test can tell how many lookups went as far as loading the component.
        ++loads;
        return EntryOf(asset).component;
    }
    CMemento* GetAssetMemento(CVAsset* asset) override { return &EntryOf(asset).component->GetMemento(); }

    // Valid only while the entry stays where it is: growing or reassigning the vector after an
    // address was handed out would leave it dangling.
    static CVAsset* AssetOf(Entry& entry) { return reinterpret_cast<CVAsset*>(&entry); }
    static Entry& EntryOf(CVAsset* asset) { return *reinterpret_cast<Entry*>(asset); }

    std::vector<Entry> entries;
    CVAsset* found = nullptr;
    int loads = 0;
};

class InstancesTest : public ComponentTest {
protected:
    // Three instances of one id (the first is the component's own), one of another.
    void SetUp() override
    {
        ComponentTest::SetUp();
        const CGUID other(2, 2, 2, 2);
        // The tests address these by index: 0 own, 1 stranger, 2 copy1, 3 copy2.
        m_Mediator.entries = {{m_Id, Make(kTypeModel, u"own")},
                              {other, Make(kTypeModel, u"stranger")},
                              {m_Id, Make(kTypeModel, u"copy1")},
                              {m_Id, Make(kTypeModel, u"copy2")}};
        m_Own = m_Mediator.entries[0].component;
        // Done after the vector is filled, because the address of an entry is stored. Only the own
        // component gets a virtual asset; the copies stay without one.
        m_Own->SetVirtualAsset(CTestMediator::AssetOf(m_Mediator.entries[0]), m_Id);
        m_Host.mediator = &m_Mediator;
    }

    const CGUID m_Id{1, 1, 1, 1};
    CTestMediator m_Mediator;
    CAsset* m_Own = nullptr;
};

TEST_F(InstancesTest, OtherInstancesAreTheMediatorsAssetsOfTheSameIdButTheOwn)
{
    // Three entries share the id; taking away the own one leaves 2.
    EXPECT_EQ(m_Own->CountOtherInstances(), 2);
    // The index runs over the other instances only: 0 is entry 2 and 1 is entry 3, as the own
    // entry and the stranger are skipped.
    EXPECT_EQ(m_Own->GetOtherInstance(0), m_Mediator.entries[2].component);
    EXPECT_EQ(m_Own->GetOtherInstance(1), m_Mediator.entries[3].component);
    // One load for each of the two instances fetched, none for counting.
    EXPECT_EQ(m_Mediator.loads, 2);
    // An index outside the range gives null here, unlike GetParameterAt.
    EXPECT_EQ(m_Own->GetOtherInstance(2), nullptr);
    EXPECT_EQ(m_Own->GetOtherInstance(-1), nullptr);

    // Without a virtual asset, or without a mediator, there are none.
    CAsset* loose = m_Mediator.entries[2].component;
    EXPECT_EQ(loose->CountOtherInstances(), 0);
    EXPECT_EQ(loose->GetOtherInstance(0), nullptr);
    m_Host.mediator = nullptr;
    EXPECT_EQ(m_Own->CountOtherInstances(), 0);
    EXPECT_EQ(m_Own->GetOtherInstance(0), nullptr);
}

TEST_F(InstancesTest, AnInstancePropertyChangesOnlyTheOtherInstancesThatDiffer)
{
    std::vector<std::string> changed;
    for (auto& entry : m_Mediator.entries) {
        CAsset* component = entry.component;
        // The note is made when the memento signals a change, so a component that already holds
        // the value leaves no trace in the list.
        component->GetMemento().GetChangeSignal().connect([component, &changed](int id) {
            changed.push_back(component->GetName().ToUtf8() + " " + std::to_string(id));
        });
    }
    // Makes copy2 differ from the default. This write is noted as well, hence the clear that
    // follows.
    m_Mediator.entries[3].component->GetMemento().SetFloat(kPropertyOpacity, 50.0f);
    changed.clear();

    // copy1 holds the class default already; copy2 holds another value.
    m_Own->SetInstanceProperty(kPropertyOpacity, CAttribute(m_Own->GetMemento().GetFloat(kPropertyOpacity)));
    EXPECT_EQ(changed, (std::vector<std::string>{"copy2 " + std::to_string(kPropertyOpacity)}));
    EXPECT_EQ(m_Mediator.entries[3].component->GetMemento().GetFloat(kPropertyOpacity),
              m_Own->GetMemento().GetFloat(kPropertyOpacity));

    changed.clear();
    m_Own->SetInstanceProperty(kPropertyOpacity, CAttribute(25.0f));
    // 25 differs from what both copies hold, so both are written.
    EXPECT_EQ(changed.size(), 2u);
    // The call leaves the component's own memento alone, and the stranger has another id.
    EXPECT_NE(m_Own->GetMemento().GetFloat(kPropertyOpacity), 25.0f);
    EXPECT_NE(m_Mediator.entries[1].component->GetMemento().GetFloat(kPropertyOpacity), 25.0f);
}

// The definition in the library takes the value first, and only when it
// differs; a library that holds the own asset is not written twice.
TEST_F(InstancesTest, AnInstancePropertyReachesTheDefinitionInTheLibrary)
{
    // Its single entry has the same id as the own asset, which is how the definition is found.
    CTestMediator library;
    library.entries = {{m_Id, Make(kTypeModel, u"definition")}};
    m_Host.library = &library;
    CAsset* definition = library.entries[0].component;
    std::vector<std::string> changed;
    for (CAsset* component : {definition, m_Mediator.entries[2].component, m_Mediator.entries[3].component})
        component->GetMemento().GetChangeSignal().connect(
            [component, &changed](int) { changed.push_back(component->GetName().ToUtf8()); });

    m_Own->SetInstanceProperty(kPropertyOpacity, CAttribute(25.0f));
    EXPECT_EQ(changed, (std::vector<std::string>{"definition", "copy1", "copy2"}));
    EXPECT_EQ(definition->GetMemento().GetFloat(kPropertyOpacity), 25.0f);

    changed.clear();
    // The definition and both copies hold 25 by now, so the same value changes nothing.
    m_Own->SetInstanceProperty(kPropertyOpacity, CAttribute(25.0f));
    EXPECT_TRUE(changed.empty());

    // The library's asset is the own one: only the other instances change.
    library.found = CTestMediator::AssetOf(m_Mediator.entries[0]);
    // The definition still holds 25, so a write of 30 would have been noted; its absence from the
    // list shows that the library step was left out.
    m_Own->SetInstanceProperty(kPropertyOpacity, CAttribute(30.0f));
    EXPECT_EQ(changed, (std::vector<std::string>{"copy1", "copy2"}));
}

}  // namespace
