/*
 * Runs a presentation manager through creating, registering, activating, destroying and shutting
 * down presentations. The first test passes a services double to Initialize, which records the
 * notices sent to the player and lends its clock to the presentations. The other two use a manager
 * that was never initialized, so registration and shutdown are shown to work without services. The
 * leak report is read back from a recording log.
 */
#include "playback/PresentationManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/RecordingLog.h"
#include "foundation/ThrownCode.h"
#include "foundation/threads/TimeSource.h"
#include "playback/Presentation.h"
#include "playback/player/PlayerServices.h"

namespace {

class CRecordingServices : public IPlayerServices {
public:
    void OnManagerNotify(int32_t type, int32_t value) override { notices.push_back({type, value}); }
    IEventPoster* GetEventPoster() override { return nullptr; }
    IPlayerHost* GetHost() override { return nullptr; }
    CICECoordinator* GetInterpreterCoordinator() override { return nullptr; }
    ITimeSource& GetTimeSource() override { return time; }

    std::vector<std::pair<int32_t, int32_t>> notices;
    CManualTimeSource time;
};

TEST(PresentationManager, ActivationTellsThePlayerOncePerChange)
{
    // Declared before the manager so that it outlives it: the manager goes on notifying through
    // this pointer after Initialize.
    CRecordingServices services;
    CPresentationManager manager;
    manager.Initialize(1, &services);
    const int32_t first = manager.CreatePresentation();
    const int32_t second = manager.CreatePresentation();
    EXPECT_EQ(&manager.GetPresentation(first)->GetTimeSource(), &services.time);

    EXPECT_TRUE(manager.SetActivePresentation(first));
    EXPECT_FALSE(manager.SetActivePresentation(first));
    EXPECT_TRUE(manager.SetActivePresentation(second));
    EXPECT_EQ(manager.GetActivePresentation(), manager.GetPresentation(second));
    // Destroying the active one leaves none active.
    manager.DestroyPresentation(second);
    EXPECT_EQ(manager.GetActivePresentationId(), 0);
    EXPECT_EQ(manager.GetPresentation(second), nullptr);
    // Four activation calls and one destruction give three notices: the repeated activation of the
    // first adds none, and destroying the active presentation adds the pair with id 0.
    EXPECT_EQ(services.notices, (std::vector<std::pair<int32_t, int32_t>>{{1, first}, {1, second}, {1, 0}}));
    manager.Shutdown();
}

TEST(PresentationManager, RegistersEachIdOnceAndRefusesNull)
{
    CPresentationManager manager;
    auto* presentation = new CPresentation;
    EXPECT_EQ(manager.RegisterPresentation(presentation), 0);
    EXPECT_EQ(manager.RegisterPresentation(presentation), 1);  // already there: nothing changes
    EXPECT_EQ(manager.GetPresentationCount(), 1);
    // Null is refused by a throw, not by a return code. Code and message are compared as one text,
    // so changing either breaks this line.
    EXPECT_EQ(ThrownFailure([&] { manager.RegisterPresentation(nullptr); }), "0x800457E6: no presentation to register");
}

TEST(PresentationManager, ShutdownReportsTheLeftoversInIdOrderAndDestroysThem)
{
    CScopedRecordingLog log;
    CPresentationManager manager;
    const int32_t first = manager.CreatePresentation();
    const int32_t second = manager.CreatePresentation();
    manager.Shutdown();
    EXPECT_EQ(manager.GetPresentationCount(), 0);

    const auto& entries = log.GetEntries();
    // One heading plus one line per leftover. It asserts because the checks below index the
    // entries.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].text, u"COMPONENT: Presentation Leaks Detected: ");
    const std::u16string prefix = u"COMPONENT:     - Presentation ID: ";
    // Compares just the prefix and the id column: the id padded to 15 characters plus a tab makes
    // 16, so id 1 is "1", 14 spaces and the tab. The rest of the line is left unchecked.
    EXPECT_EQ(entries[1].text.substr(0, prefix.size() + 16),
              prefix + CString::Formatted(u"%-15ld\t", first).ToU16String());
    EXPECT_EQ(entries[2].text.substr(0, prefix.size() + 16),
              prefix + CString::Formatted(u"%-15ld\t", second).ToU16String());
    EXPECT_EQ(entries[1].category, 8u);
}

}  // namespace
