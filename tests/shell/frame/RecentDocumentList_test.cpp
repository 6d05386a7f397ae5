/*
 * Checks a most-recent-first list of document names against an in-memory registry store: adding,
 * trimming, removing, writing, reading back and building menu texts. The fixture installs its
 * store before a test body runs, so the list under test, the registry helpers and the fixture's
 * direct queries all see the same keys. The list is given the player's key, while the tests look
 * for its values in the deeper key of the list itself.
 */
#include "shell/frame/RecentDocumentList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/settings/MemoryRegistryStore.h"
#include "foundation/settings/RegistrySettings.h"

namespace {

const CString kPlayerKey(u"Software\\Zevro\\ZMPlayer\\");
// The list is never handed this key: it is built from kPlayerKey and must reach the same subkey by
// itself, or the values stored and queried here would not meet.
const CString kListKey(u"Software\\Zevro\\ZMPlayer\\MRU\\Recent Document List");

class RecentDocumentListTest : public testing::Test {
protected:
    // Member initialisers run before this body, so m_Store already exists when it is installed.
    // The destructor body takes it out again before the member is released.
    RecentDocumentListTest() { SetRegistryStore(m_Store); }
    ~RecentDocumentListTest() override { SetRegistryStore(nullptr); }

    static CString Name(int32_t i) { return CString::FromAnsi(("/p/" + std::to_string(i) + ".zm").c_str()); }
    static std::vector<std::string> Texts(const CRecentDocumentList& list)
    {
        std::vector<std::string> texts;
        for (const CString& entry : list.GetEntries())
            texts.push_back(entry.ToUtf8());
        return texts;
    }
    bool HasValue(const char* name)
    {
        CRegistryValue value;
        return m_Store->QueryValue(ERegistryHive::CurrentUser, kListKey.ToUtf8(), name, value) == kRegSuccess;
    }

    std::shared_ptr<CMemoryRegistryStore> m_Store = std::make_shared<CMemoryRegistryStore>();
};

TEST_F(RecentDocumentListTest, AnAddedNameGoesToTheTopOnceAndAFullListDropsItsOldest)
{
    CRecentDocumentList list(kPlayerKey);
    list.SetMaximum(3);
    for (int32_t i = 1; i <= 3; ++i)
        list.Add(Name(i));
    // Equal ignoring case: the entry moves rather than doubling.
    list.Add(CString(u"/P/1.ZM"));
    // After 1, 2 and 3 the order is 3, 2, 1. Adding 1 again in capitals moves it to the top, and
    // the entry takes the new spelling.
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"/P/1.ZM", "/p/3.zm", "/p/2.zm"}));
    list.Add(Name(4));
    // With a maximum of three, the fourth name pushes out the last entry, /p/2.zm.
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"/p/4.zm", "/P/1.ZM", "/p/3.zm"}));
    EXPECT_TRUE(list.Remove(Name(3)));
    EXPECT_FALSE(list.Remove(Name(3)));
    // A name the store cannot hold whole is not kept cut short.
    list.Add(CString::FromAnsi(("/" + std::string(300, 'a') + ".zm").c_str()));
    // The 304-character name adds nothing, although the removal had left a place free.
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"/p/4.zm", "/P/1.ZM"}));
}

TEST_F(RecentDocumentListTest, WrittenMostRecentFirstAndReadBackWithoutStaleEntries)
{
    CRecentDocumentList list(kPlayerKey);
    list.SetMaximum(16);
    for (int32_t i = 1; i <= 16; ++i)
        list.Add(Name(i));
    ASSERT_TRUE(list.Write());
    CString first;
    ASSERT_TRUE(RegistryReadString(kListKey, CString(u"Document1"), first));
    EXPECT_EQ(first.ToUtf8(), "/p/16.zm");
    EXPECT_TRUE(HasValue("Document16"));

    // A shorter list leaves no value of the longer one behind.
    list.Remove(Name(1));
    // Name 1 was the oldest and so stood in Document16. The second write has 15 entries and must
    // delete that value.
    ASSERT_TRUE(list.Write());
    EXPECT_FALSE(HasValue("Document16"));
    CRecentDocumentList again(kPlayerKey);
    again.Read();
    // The maximum travels with the list: 16 is neither the 15 entries read nor the default of 12.
    EXPECT_EQ(again.GetMaximum(), 16);
    EXPECT_EQ(again.GetEntries().size(), 15u);
    EXPECT_EQ(again.GetEntries().front().ToUtf8(), "/p/16.zm");
    EXPECT_EQ(again.GetEntries().back().ToUtf8(), "/p/2.zm");
}

TEST_F(RecentDocumentListTest, TheStoredCountIsClampedToTwoToSixteen)
{
    // Twenty names are stored whatever the count says, so the number of entries read is limited by
    // the clamped maximum alone: 20 gives 16, while 1 and 0 give 2.
    for (const auto& [stored, maximum] : {std::pair{20u, 16}, {1u, 2}, {0u, 2}, {7u, 7}}) {
        RegistryWriteDWORD(kListKey, CString(u"DocumentCount"), stored);
        for (int32_t i = 1; i <= 20; ++i)
            RegistryWriteString(kListKey, CString::Formatted(u"Document%d", i), Name(i));
        CRecentDocumentList list(kPlayerKey);
        list.Read();
        EXPECT_EQ(list.GetMaximum(), maximum) << stored;
        EXPECT_EQ(static_cast<int32_t>(list.GetEntries().size()), maximum) << stored;
    }
    // Nothing stored: the frame's maximum of 12 stays.
    m_Store->DeleteKeyTree(ERegistryHive::CurrentUser, kListKey.ToUtf8());
    CRecentDocumentList empty(kPlayerKey);
    empty.Read();
    EXPECT_EQ(empty.GetMaximum(), 12);
    EXPECT_TRUE(empty.GetEntries().empty());
}

TEST_F(RecentDocumentListTest, MenuTextsKeepTheEndOfALongPath)
{
    EXPECT_EQ(CRecentDocumentList::MenuText(1, CString(u"/a/b.zm")).ToUtf8(), "&1 /a/b.zm");
    // The limit of 30 covers the whole text: 4 characters of "&12 ", 3 dots and the last 23
    // characters of the path.
    const CString text =
        CRecentDocumentList::MenuText(12, CString::FromAnsi(("/" + std::string(80, 'x') + "/end.zm").c_str()), 30);
    EXPECT_EQ(text.GetLength(), 30);
    EXPECT_EQ(text.ToUtf8().substr(0, 7), "&12 ...");
    EXPECT_EQ(text.ToUtf8().substr(23), "/end.zm");
    // A name's "&" is shown, not made the item's key.
    EXPECT_EQ(CRecentDocumentList::MenuText(2, CString(u"/a/Q&A.zm")).ToUtf8(), "&2 /a/Q&&A.zm");
}

}  // namespace
