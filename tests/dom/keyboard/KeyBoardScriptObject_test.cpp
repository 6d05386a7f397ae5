// The keyboard object as scripts see it once scripting starts: "Key" and
// "key" with one key object per name of the key-name table, whose "pressed"
// asks the player's key state at every read.
#include "dom/keyboard/KeyBoardScriptObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>

#include "dom/keyboard/KeyNameTable.h"
#include "dom/keyboard/KeyboardClasses.h"
#include "playback/presentation/PlayerScriptInterfaces.h"
#include "script/dom/DOMManager.h"
#include "script/engine/ScriptEngine.h"

namespace {

// Stands in for the player's key state: a key is down exactly while its code is in held. asked
// counts the queries, which lets a test prove that a read was not answered from a remembered
// value.
class CHeldKeys : public IKeyStateSource {
public:
    bool IsKeyDown(int32_t keyCode) override
    {
        ++asked;
        return held.count(keyCode) != 0;
    }
    std::set<int32_t> held;
    int32_t asked = 0;
};

class KeyboardScript : public ::testing::Test {
protected:
    // The classes are installed before scripting starts, so that the engine comes up with Key and
    // key already defined. The setup passes the address of m_Keys, not a copy, which is why later
    // changes to held show in scripts.
    void SetUp() override
    {
        InstallKeyboardScriptClasses();
        CScriptingSetup setup;
        setup.keys = &m_Keys;
        m_Dom.InitializeScripting(setup);
        ASSERT_NE(m_Dom.GetEngine(), nullptr);
    }
    void TearDown() override { m_Dom.ShutdownScripting(); }

    // Folds a failure into the returned text, as "error: " and the message, so one string
    // comparison covers results and script errors alike. The call must succeed and the failed flag
    // must stay clear for the plain result to come back.
    std::u16string Run(const std::u16string& script)
    {
        bool failed = false;
        CString result;
        const bool ok = m_Dom.GetEngine()->EvaluateInGlobal(CString(u"test"), CString(script), &failed, &result);
        return ok && !failed ? result.ToU16String() : u"error: " + result.ToU16String();
    }

    // Declared before m_Dom and therefore destroyed after it, since the manager was given a
    // pointer to it.
    CHeldKeys m_Keys;
    CDOMManager m_Dom;
};

struct Row {
    const char16_t* script;
    const char16_t* expected;
};

}  // namespace

TEST_F(KeyboardScript, KeysAreFoundByTheirLowerCaseNamesOnly)
{
    // The property name and the object's text can differ: the object found as numlock prints
    // numLock, the spelling kept in the table.
    const Row rows[] = {
        {u"Key === key", u"true"},
        {u"typeof yyz + ',' + typeof Key", u"object,object"},
        {u"Key.a.code + ',' + Key.a.toString()", u"65,a"},
        {u"Key.numlock.code + ',' + Key.numlock", u"155,numLock"},
        // Only the lower-case names are defined.
        {u"typeof Key.numLock + ',' + typeof Key.A + ',' + typeof Key.NUMLOCK", u"undefined,undefined,undefined"},
        // Names sharing a code are distinct objects.
        {u"[Key.ret === Key['return'], Key.ret.code, Key['return'].code].join()", u"false,94,94"},
        {u"[Key.del === Key['delete'], Key.del.code, Key['delete'].code].join()", u"false,113,113"},
        // No key has a number for a name.
        {u"typeof Key[65] + ',' + typeof Key.alt", u"undefined,undefined"},
        {u"Key.a === Key.a", u"true"},
        {u"Key.a.toString(1)", u"error: Incorrect Number of Arguments"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(CString(row.script).ToUtf8());
        EXPECT_EQ(Run(row.script), row.expected);
    }
}

TEST_F(KeyboardScript, EveryNameOfTheTableRoundTripsAndIsEnumerable)
{
    // Collects the lower-case names in table order, because the for-in loop at the end must list
    // them in that same order with nothing added.
    std::u16string expected;
    for (const CKeyNameRow& row : GetKeyNameTable()) {
        CString lower = CString::FromAnsi(row.name);
        lower.MakeLower();
        const std::u16string name = lower.ToU16String();
        SCOPED_TRACE(row.name);
        // For the row numLock with code 155 the script looks up Key['numlock'] and must return
        // "numLock 155".
        EXPECT_EQ(
            Run(u"Key['" + name + u"'].toString() + ' ' + Key['" + name + u"'].code"),
            CString::FromAnsi(row.name).ToU16String() + u" " + CString::Formatted(u"%ld", row.keyCode).ToU16String());
        expected += (expected.empty() ? u"" : u",") + name;
    }
    EXPECT_EQ(Run(u"var names = []; for (var n in Key) names.push(n); names.join()"), expected);
}

TEST_F(KeyboardScript, PressedAsksTheKeyStateAtEveryRead)
{
    EXPECT_EQ(Run(u"Key.a.pressed"), u"false");
    m_Keys.held.insert(65);
    EXPECT_EQ(Run(u"Key.a.pressed + ',' + Key.b.pressed"), u"true,false");
    // The && reaches its second read only because the first gives true, so two reads must add
    // exactly 2 to asked.
    const int32_t before = m_Keys.asked;
    EXPECT_EQ(Run(u"Key.a.pressed && Key.a.pressed"), u"true");
    EXPECT_EQ(m_Keys.asked - before, 2);
    m_Keys.held.clear();
    EXPECT_EQ(Run(u"Key.a.pressed"), u"false");
    // The class's prototype has no source: never pressed.
    EXPECT_EQ(Run(u"yyz.pressed + ',' + yyz.code"), u"false,0");
}

TEST_F(KeyboardScript, AssignmentsChangeNothing)
{
    // With the key held, pressed = false would show if it took effect.
    m_Keys.held.insert(65);
    EXPECT_EQ(
        Run(u"Key.a = 5; Key.a.code = 3; Key.a.pressed = false; [typeof Key.a, Key.a.code, Key.a.pressed].join()"),
        u"object,65,true");
    // Writes through key and reads through Key; z keeps its object and code 90.
    EXPECT_EQ(Run(u"key.z = 1; Key.z.code"), u"90");
    // Nor can a script construct either class.
    EXPECT_EQ(Run(u"try { new Key(); 'made' } catch (e) { 'refused' }"), u"refused");
    EXPECT_EQ(Run(u"try { new yyz(); 'made' } catch (e) { 'refused' }"), u"refused");
}

// The keys live as long as the keyboard: collections leave them whole.
TEST_F(KeyboardScript, KeysSurviveCollections)
{
    // kept refers to the q key from script, while no variable holds space. Comparing with === also
    // shows that q was not made anew.
    Run(u"var kept = Key.q;");
    m_Dom.CollectGarbage(1);
    m_Dom.CollectGarbage(0);
    EXPECT_EQ(Run(u"[kept === Key.q, Key.q.code, Key.space.code].join()"), u"true,81,100");
}

// Without a key state every key is up.
TEST(KeyboardScriptWithoutSource, EveryKeyIsUp)
{
    InstallKeyboardScriptClasses();
    CDOMManager dom;
    // A default setup names no key source; code still reads 65.
    dom.InitializeScripting(CScriptingSetup{});
    ASSERT_NE(dom.GetEngine(), nullptr);
    bool failed = false;
    CString result;
    dom.GetEngine()->EvaluateInGlobal(CString(u"test"), CString(u"Key.a.pressed + ',' + Key.a.code"), &failed, &result);
    EXPECT_FALSE(failed);
    EXPECT_EQ(result.ToUtf8(), "false,65");
    dom.ShutdownScripting();
}
