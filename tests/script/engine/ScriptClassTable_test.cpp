/*
 * Checks the process-wide table of script classes: that its fixed rows can be told apart, and that
 * registrations installed against them take effect in the table's order. Registrations built from
 * RowClass are installed under their ids, run against the fixture's engine, tried from script and
 * released again. The prototypes built on the way leave their names in g_Order, which makes the
 * order visible.
 */
#include "script/engine/ScriptClassTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "script/ScriptTestSupport.h"
#include "script/engine/BaseScriptObjectImpl.h"

namespace {

TEST(ScriptClassTable, EveryClassHasANameAndAnIdOfItsOwn)
{
    // Objects are told apart by exact class id: two classes sharing an id, or
    // a name, would pass for each other.
    std::set<int32_t> ids;
    // Holding std::string compares the names by their characters, so two equal names stored at
    // different addresses still collide.
    std::set<std::string> names;
    for (const CScriptClassRow& row : GetScriptClassRows()) {
        EXPECT_TRUE(ids.insert(row.classId).second) << row.name;
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
    }
    EXPECT_EQ(GetScriptClassRows().size(), 35u);
    ASSERT_NE(FindScriptClassRow(0x3000004), nullptr);
    EXPECT_STREQ(FindScriptClassRow(0x3000004)->name, "Group");
    EXPECT_EQ(FindScriptClassRow(5), nullptr);
}

std::vector<std::string> g_Order;

template <int32_t Id>
class RowClass : public BaseScriptObjectImpl<RowClass<Id>> {
public:
    static constexpr const char* ClassName = Id == 1 ? "Color" : "Vector";
    static constexpr int32_t ClassId = Id;
    static constexpr bool Constructible = true;
    static void BuildProperties(CScriptPropertyBuilder<RowClass>&) {}
    static void BuildMethods(ScriptMethodList&) {}
    static RowClass* CreateInstance(int32_t mode, CScriptCallArgs*)
    {
        // Only a prototype's construction is noted; objects made later by a script's new add
        // nothing to the order.
        if (mode == kConstructPrototype)
            g_Order.push_back(ClassName);
        return new RowClass();
    }
};

// The table is process-wide: other tests' classes are put aside meanwhile.
class ScriptClassTableRegistration : public ScriptEngineTest {
protected:
    void SetUp() override
    {
        ScriptEngineTest::SetUp();
        for (const CScriptClassRow& row : GetScriptClassRows()) {
            // The registration is copied out before the empty one overwrites it; in the other
            // order there would be nothing to put back.
            m_Saved.emplace_back(row.classId, GetScriptClassRegistration(row.classId));
            InstallScriptClassRegistration(row.classId, {});
        }
    }
    void TearDown() override
    {
        for (const auto& [classId, registration] : m_Saved)
            InstallScriptClassRegistration(classId, registration);
        ScriptEngineTest::TearDown();
    }
    std::vector<std::pair<int32_t, CScriptClassRegistration>> m_Saved;
};

TEST_F(ScriptClassTableRegistration, InstalledClassesRegisterInTableOrderAndAreReleased)
{
    g_Order.clear();
    // Installed against the table's order; registered in it.
    ASSERT_TRUE(InstallScriptClassRegistration(2, ScriptClassRegistrationOf<RowClass<2>>()));
    ASSERT_TRUE(InstallScriptClassRegistration(1, ScriptClassRegistrationOf<RowClass<1>>()));
    // No row has id 5, so the installation is refused and the count below stays at 2.
    EXPECT_FALSE(InstallScriptClassRegistration(5, ScriptClassRegistrationOf<RowClass<1>>()));
    EXPECT_EQ(RegisterScriptClasses(engine.GetGlobalContext(), engine.GetGlobalObject()), 2u);
    EXPECT_EQ(g_Order, (std::vector<std::string>{"Color", "Vector"}));
    EXPECT_EQ(Global(u"typeof new Color() + typeof new Vector()"), u"objectobject");
    EXPECT_EQ(RowClass<1>::GetRegistrationCount(), 1);
    ReleaseScriptClasses();
    EXPECT_EQ(RowClass<1>::GetRegistrationCount(), 0);
    EXPECT_EQ(RowClass<2>::GetRegistrationCount(), 0);
    InstallScriptClassRegistration(1, {});
    InstallScriptClassRegistration(2, {});
}

}  // namespace
