#include "script/asset/AssetCollectionScriptObject.h"

#include <gtest/gtest.h>

#include "script/ScriptTestSupport.h"

namespace {

class AssetCollectionTest : public ScriptEngineTest {
protected:
    void SetUp() override
    {
        ScriptEngineTest::SetUp();
        CAssetCollectionScriptObject::Init(engine.GetGlobalContext(), engine.GetGlobalObject(), nullptr);
        collection = New(u"items");
        for (const char16_t* name : {u"a", u"b", u"c"})
            children.push_back(New(name));
    }
    void TearDown() override
    {
        CAssetCollectionScriptObject::ReleaseStatics();
        ScriptEngineTest::TearDown();
    }
    // A new object, published on the global object under the name.
    CAssetCollectionScriptObject* New(const char16_t* name)
    {
        CAssetCollectionScriptObject* object =
            CAssetCollectionScriptObject::NewObject(engine.GetGlobalContext(), nullptr);
        engine.GetGlobalObject()->DefineObjectProperty(object, name);
        return object;
    }

    CAssetCollectionScriptObject* collection = nullptr;
    std::vector<CAssetCollectionScriptObject*> children;
};

}  // namespace

// Positions follow the order of addition and close up on removal; the last
// position's property goes with it.
TEST_F(AssetCollectionTest, PositionsFollowAdditionAndCloseUpOnRemoval)
{
    collection->Add(CString(u"A"), children[0]);
    collection->Add(CString(u"B"), children[1]);
    collection->Add(CString(u"C"), children[2]);
    collection->Add(CString(u"A again"), children[0]);  // listed once by position
    EXPECT_EQ(Global(u"[items.length, items[1] === b, items.B === b, items['A again'] === a].join()"),
              u"3,true,true,true");
    collection->Remove(children[0]);
    EXPECT_EQ(Global(u"[items.length, items[0] === b, items[1] === c, '2' in items, 'A' in items].join()"),
              u"2,true,true,false,false");
    EXPECT_EQ(collection->GetAt(2), nullptr);
    EXPECT_EQ(collection->GetAt(-1), nullptr);
    // Scripts cannot change a collection.
    EXPECT_EQ(Global(u"items[0] = a; items.length = 7; [items[0] === b, items.length].join()"), u"true,2");
}

// A name keeps the first child given it; removing that child takes the name
// away although another child still has it.
TEST_F(AssetCollectionTest, ANameKeepsItsFirstChild)
{
    collection->Add(CString(u"twin"), children[0]);
    collection->Add(CString(u"twin"), children[1]);
    EXPECT_EQ(Global(u"[items.twin === a, items[1] === b].join()"), u"true,true");
    collection->Remove(children[0]);
    EXPECT_EQ(Global(u"[typeof items.twin, items[0] === b].join()"), u"undefined,true");
    // A child named like a member is reached by position only.
    collection->Add(CString(u"length"), children[2]);
    EXPECT_EQ(Global(u"[items.length, items[1] === c].join()"), u"2,true");
    collection->Remove(children[2]);
    EXPECT_EQ(Global(u"items.length"), u"1");
}

// Items stay alive as long as the collection does, whoever else lets go.
TEST_F(AssetCollectionTest, ItemsLiveAsLongAsTheCollection)
{
    collection->Add(CString(u"A"), children[0]);
    Global(u"delete a; a = null; b = null; c = null;");
    engine.GetGlobalContext()->DoGarbageCollection(false);
    EXPECT_EQ(Global(u"typeof items[0].length"), u"number");
}
