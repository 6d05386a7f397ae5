#include "loading/ICECoordinator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "loading/InterpreterRegistry.h"

namespace {

struct Entry {
    std::u16string mimeType;
    std::u16string extension;
    int32_t typeCode;
};

// Lists its entries; reading fails from unreadableFrom on.
class CListedRegistry : public IInterpreterRegistry {
public:
    CListedRegistry(std::vector<Entry> entries, int32_t unreadableFrom = INT32_MAX)
        : m_Entries(std::move(entries)), m_UnreadableFrom(unreadableFrom)
    {
    }
    int32_t GetCount() override { return static_cast<int32_t>(m_Entries.size()); }
    bool GetEntry(int32_t index, int32_t mimeCapacity, char16_t* mimeType, int32_t extensionCapacity,
                  char16_t* extension, int32_t* typeCode) override
    {
        if (index < 0 || index >= GetCount() || index >= m_UnreadableFrom)
            return false;
        const Entry& entry = m_Entries[static_cast<size_t>(index)];
        Copy(entry.mimeType, mimeCapacity, mimeType);
        Copy(entry.extension, extensionCapacity, extension);
        *typeCode = entry.typeCode;
        return true;
    }
    bool CreateInterpreter(const char16_t*, IInterpreter**) override { return false; }
    void DestroyInterpreter(const char16_t*, IInterpreter*) override {}

private:
    static void Copy(const std::u16string& text, int32_t capacity, char16_t* buffer)
    {
        const size_t length = std::min(text.size(), static_cast<size_t>(capacity - 1));
        std::copy_n(text.begin(), length, buffer);
        buffer[length] = 0;
    }
    std::vector<Entry> m_Entries;
    int32_t m_UnreadableFrom;
};

std::vector<std::u16string> MimeTypes(const CICECoordinator& coordinator)
{
    std::vector<std::u16string> types;
    for (const auto& r : coordinator.GetRegistrations())
        types.push_back(r.mimeType.ToU16String());
    return types;
}

TEST(ICECoordinator, KeepsTheFirstRegistrationOfEachMimeTypeUntilUnregistered)
{
    CICECoordinator coordinator;
    EXPECT_TRUE(coordinator.GetRegistrations().empty());  // nothing is built in yet

    CListedRegistry first({{u"audio/mpeg3", u"MP3", 0x1000100}, {u"audio/x-mpeg-3", u"MP3", 0x1000100}});
    CListedRegistry second({{u"audio/mpeg3", u"MPX", 7}, {u"video/avi", u"AVI", 0x1001020}});
    EXPECT_EQ(coordinator.RegisterInterpreter(&first), 0);
    EXPECT_EQ(coordinator.RegisterInterpreter(&second), 0);
    EXPECT_EQ(MimeTypes(coordinator), (std::vector<std::u16string>{u"audio/mpeg3", u"audio/x-mpeg-3", u"video/avi"}));
    EXPECT_EQ(coordinator.GetRegistrations()[0].extension.ToU16String(), u"MP3");

    EXPECT_EQ(coordinator.UnregisterInterpreter(&first), 0);
    EXPECT_EQ(MimeTypes(coordinator), (std::vector<std::u16string>{u"video/avi"}));
}

TEST(ICECoordinator, AnEmptyOrUnreadableRegistryAnswersOne)
{
    CICECoordinator coordinator;
    CListedRegistry empty({});
    EXPECT_EQ(coordinator.RegisterInterpreter(&empty), 1);
    EXPECT_EQ(coordinator.RegisterInterpreter(nullptr), 1);

    // Reading stops at the bad entry; those before it stay. Texts arrive cut to 255 characters.
    const std::u16string longType(300, u'x');
    CListedRegistry broken({{longType, u"X", 1}, {u"b/b", u"B", 2}, {u"c/c", u"C", 3}}, 1);
    EXPECT_EQ(coordinator.RegisterInterpreter(&broken), 1);
    EXPECT_EQ(MimeTypes(coordinator), (std::vector<std::u16string>{longType.substr(0, 255)}));
}

}  // namespace
