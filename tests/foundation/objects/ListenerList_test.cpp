/*
 * Drives CListenerList and CListenerIterator with probes that append their one-letter name to a
 * shared string, so the order of calls can be checked as text. ProbeSet builds the probes, lists
 * them in order and returns the log of a walk. A probe's action runs inside the walk that called
 * it, which is how the tests remove, add, nest, throw or destroy the list midway. The last test
 * steps an iterator by hand to check its limits.
 */
#include "foundation/objects/ListenerList.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

class IProbe {
public:
    virtual ~IProbe() = default;
    virtual void Hit(int32_t pass) = 0;
};

// Logs its name on every call, then runs its action for the pass it was given.
class CProbe : public IProbe {
public:
    CProbe(std::string name, std::string& log) : m_Name(std::move(name)), m_Log(log) {}
    void Hit(int32_t pass) override
    {
        // The name is logged before the action runs, so a listener that throws or destroys the
        // list still shows in the log.
        m_Log += m_Name;
        if (m_Action)
            m_Action(pass);
    }
    // May stay empty: Hit tests it first, because calling an empty std::function throws
    // std::bad_function_call.
    std::function<void(int32_t)> m_Action;

private:
    std::string m_Name;
    std::string& m_Log;
};

// The log is declared before the probes because each probe keeps a reference to it. The list is
// given raw pointers, while the probes vector owns the objects, so removing a listener from the
// list does not delete it.
struct ProbeSet {
    std::string log;
    CListenerList<IProbe> list;
    std::vector<std::unique_ptr<CProbe>> probes;

    // Names must run from 'a' without gaps, since operator[] turns a letter into an index.
    explicit ProbeSet(const std::string& names)
    {
        for (char name : names) {
            probes.push_back(std::make_unique<CProbe>(std::string(1, name), log));
            list.Add(probes.back().get());
        }
    }
    // 'c' - 'a' is 2, so set['c'] is the third probe. There is no range check. A probe removed
    // from the list can still be fetched here.
    CProbe* operator[](char name) { return probes[static_cast<size_t>(name - 'a')].get(); }
    // Clears the shared log first, so it must not be called from inside a running walk. The nested
    // test calls ForEach directly for that reason.
    std::string Walk(int32_t pass = 0)
    {
        log.clear();
        list.ForEach(&IProbe::Hit, pass);
        return log;
    }
};

TEST(ListenerList, CallsEveryListenerInOrderWithTheArguments)
{
    ProbeSet set("abc");
    int32_t seen = 0;
    set['c']->m_Action = [&](int32_t pass) { seen = pass; };
    EXPECT_EQ(set.Walk(42), "abc");
    EXPECT_EQ(seen, 42);

    CListenerList<IProbe> empty;
    empty.ForEach(&IProbe::Hit, 1);
    EXPECT_TRUE(empty.IsEmpty());
}

// What a walk over a, b, c, d does when the listener named `actor` changes
// the list during the first pass; the second pass shows the list afterwards.
struct ChangeCase {
    // Also becomes the test's name, so it must be unique and hold only letters, digits and spaces.
    const char* what;
    char actor;
    std::function<void(ProbeSet&)> change;
    const char* firstPass;
    const char* secondPass;
};

// GoogleTest finds this overload by argument lookup and prints the text instead of the raw bytes
// of the struct.
void PrintTo(const ChangeCase& c, std::ostream* out)
{
    *out << c.what;
}

class ListenerListChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ListenerListChange, RepairsTheRunningWalk)
{
    const ChangeCase& c = GetParam();
    ProbeSet set("abcd");
    // Acting on pass 0 only leaves the second walk free to show the resulting list without
    // changing it again.
    set[c.actor]->m_Action = [&](int32_t pass) {
        if (pass == 0)
            c.change(set);
    };
    EXPECT_EQ(set.Walk(0), c.firstPass) << c.what;
    EXPECT_EQ(set.Walk(1), c.secondPass) << c.what;
}

// When c at index 2 removes a, d slides from index 3 to 2, and without a repair the walk would
// step past it. When b removes c, the walk goes on with d and gives "abd". A listener added midway
// is still reached, giving "abcda", and the walk ends because only b adds and b is met once.
INSTANTIATE_TEST_SUITE_P(
    DuringAWalk, ListenerListChange,
    ::testing::Values(
        ChangeCase{"removes itself", 'b', [](ProbeSet& s) { s.list.Remove(s['b']); }, "abcd", "acd"},
        ChangeCase{"first removes itself", 'a', [](ProbeSet& s) { s.list.Remove(s['a']); }, "abcd", "bcd"},
        ChangeCase{"last removes itself", 'd', [](ProbeSet& s) { s.list.Remove(s['d']); }, "abcd", "abc"},
        ChangeCase{"removes the one before", 'c', [](ProbeSet& s) { s.list.Remove(s['a']); }, "abcd", "bcd"},
        ChangeCase{"removes the one after", 'b', [](ProbeSet& s) { s.list.Remove(s['c']); }, "abd", "abd"},
        ChangeCase{"removes every listener", 'b',
                   [](ProbeSet& s) {
                       for (char n : std::string("abcd"))
                           s.list.Remove(s[n]);
                   },
                   "ab", ""},
        ChangeCase{"adds a listener", 'b', [](ProbeSet& s) { s.list.Add(s['a']); }, "abcda", "abcda"},
        ChangeCase{"removes a missing one", 'b', [](ProbeSet& s) { s.list.Remove(nullptr); }, "abcd", "abcd"}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

// The outer walk logs "ab", then b starts the nested walk, which logs "abc" and stops because c
// has removed d. The list is now b, c. The outer walk, still standing on b, goes on to c, so the
// whole log is "ababcc".
TEST(ListenerList, NestedWalksAreRepairedTogether)
{
    ProbeSet set("abcd");
    std::string nested;
    set['b']->m_Action = [&](int32_t pass) {
        // Without this return the nested walk would reach b again and recurse without end.
        if (pass != 0)
            return;
        const size_t mark = set.log.size();
        set.list.ForEach(&IProbe::Hit, 1);
        nested = set.log.substr(mark);
    };
    // Inside the nested walk, c removes one listener before both walks and one after both.
    set['c']->m_Action = [&](int32_t pass) {
        if (pass == 1) {
            set.list.Remove(set['a']);
            set.list.Remove(set['d']);
        }
    };
    set.log.clear();
    set.list.ForEach(&IProbe::Hit, 0);
    EXPECT_EQ(nested, "abc");
    EXPECT_EQ(set.log, "ababcc");
}

// ForEach is still running when b destroys the list, so it must return without touching the list
// again. The log and the probes live outside the list and stay valid, and c is not called.
TEST(ListenerList, DestroyingTheListEndsTheWalk)
{
    std::string log;
    auto list = std::make_unique<CListenerList<IProbe>>();
    CProbe a("a", log), b("b", log), c("c", log);
    b.m_Action = [&](int32_t) { list.reset(); };
    list->Add(&a);
    list->Add(&b);
    list->Add(&c);
    list->ForEach(&IProbe::Hit, 0);
    EXPECT_EQ(log, "ab");
}

// The order goes from a, b, a to b, a when the first a is removed, then to a, b when b is
// replaced. Replacing b while it is already last changes neither order nor count.
TEST(ListenerList, RemoveTakesTheFirstEntryAndReplaceMovesToTheEnd)
{
    ProbeSet set("ab");
    set.list.Add(set['a']);
    set.list.Add(nullptr);  // never listed
    EXPECT_EQ(set.Walk(), "aba");
    set.list.Remove(set['a']);
    EXPECT_EQ(set.Walk(), "ba");
    set.list.Replace(set['b']);
    EXPECT_EQ(set.Walk(), "ab");
    set.list.Replace(set['b']);
    EXPECT_EQ(set.Walk(), "ab");
    EXPECT_EQ(set.list.GetCount(), 2);
}

TEST(ListenerList, AnExceptionEndsTheWalkAndUnregistersItsIterator)
{
    ProbeSet set("abc");
    set['b']->m_Action = [](int32_t pass) {
        if (pass == 0)
            throw std::runtime_error("listener failed");
    };
    // The exception leaves ForEach and reaches the caller, so c is not called.
    EXPECT_THROW(set.Walk(0), std::runtime_error);
    EXPECT_EQ(set.log, "ab");
    // A stale iterator would be repaired here, on a stack frame that is gone.
    set.list.Remove(set['a']);
    set.list.Add(set['a']);
    EXPECT_EQ(set.Walk(1), "bca");
}

TEST(ListenerList, IteratorStopsAtBothEnds)
{
    ProbeSet set("abc");
    CListenerIterator<IProbe> it(set.list);
    EXPECT_EQ(it.Get(), set['a']);
    it.Advance(2);
    EXPECT_EQ(*it, set['c']);
    // Added to index 2, this step would overflow a 32-bit sum. The position must stop at 3, the
    // element count.
    it.Advance(INT32_MAX);
    EXPECT_TRUE(it.IsDone());
    EXPECT_EQ(it.Current(), nullptr);
    it.Next();
    EXPECT_EQ(it.GetIndex(), 3);
    it.Advance(INT32_MIN);
    EXPECT_EQ(it.GetIndex(), -1);
    EXPECT_EQ(it.Current(), nullptr);
    // Before the first element Current is null as well, but the iterator is not done, so a null
    // Current alone does not mean the end.
    EXPECT_FALSE(it.IsDone());
    it.Next();
    EXPECT_EQ(it.Get(), set['a']);
    // Erasing the element the iterator stands on at index 0 leaves it one before the first.
    set.list.EraseAt(it);
    EXPECT_EQ(it.GetIndex(), -1);
    // b has moved to index 0, so stepping on from -1 lands on it and the erase skips nothing.
    it.Next();
    EXPECT_EQ(it.Get(), set['b']);
}

}  // namespace
