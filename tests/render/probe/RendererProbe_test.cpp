/*
 * Checks which renderers the probe finds and which it chooses, using fake Direct3D 7 drivers,
 * headless GL bindings and a registry held in memory. A test installs drivers and preferences
 * first and then constructs a CRendererProbe, which probes or takes a remembered answer. The
 * resulting flags belong to the whole process: requests and switches only take renderers away, and
 * every probe object sees the same set. Counting the fake system's enumerations tells a real probe
 * from a remembered answer, and threaded tests check that concurrent probing and switching agree.
 */
#include "render/probe/RendererProbe.h"

#include <gtest/gtest.h>

#include <barrier>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/settings/MemoryRegistryStore.h"
#include "foundation/settings/RegistrySettings.h"
#include "platform/dx7/GLDX7System.h"
#include "platform/gl/EglHeadlessGLBinding.h"
#include "render/RenderContextFactory.h"
#include "render/dx7/FakeDX7System.h"
#include "render/gl/WGLRenderContext.h"
#include "render/probe/GLProbeWindow.h"
#include "render/probe/RememberedProbeAnswer.h"

namespace {

using namespace fake_dx7;

// The headless binding with the window system's words hidden: a driver
// without the swap-hint extension.
class CNoPlatformWordsBinding final : public GLBinding {
public:
    CNoPlatformWordsBinding() : m_Inner(CreateEglHeadlessGLBinding()) {}
    // Binding goes through to the real headless one, so a context does come up and only the
    // extension words are missing.
    void Bind(WindowHandle window, int32_t width, int32_t height, int32_t samples) override
    {
        m_Inner->Bind(window, width, height, samples);
    }
    void Destroy() override { m_Inner->Destroy(); }
    bool IsBound() const override { return m_Inner->IsBound(); }
    bool IsCurrent() const override { return m_Inner->IsCurrent(); }
    bool MakeCurrent() override { return m_Inner->MakeCurrent(); }
    bool SwapBuffers() override { return m_Inner->SwapBuffers(); }
    void SetSurfaceSize(int32_t width, int32_t height) override { m_Inner->SetSurfaceSize(width, height); }
    int32_t GetSampleCount() const override { return m_Inner->GetSampleCount(); }
    // Entry points can still be looked up. OpenGL has to be refused for the missing word, not for
    // a missing function.
    void* GetProcAddress(const char* name) override { return m_Inner->GetProcAddress(name); }
    const char* GetExtensionString() const override { return ""; }

private:
    std::unique_ptr<GLBinding> m_Inner;
};

// What the GL side offers a probe: everything, a context without the swap-hint word, or no binding
// at all.
enum class EGL { Capable, NoSwapHint, None };

GLBindingFactory BindingsFor(EGL driver)
{
    switch (driver) {
        case EGL::Capable:
            return CreateEglHeadlessGLBinding;
        case EGL::NoSwapHint:
            return [] { return std::unique_ptr<GLBinding>(new CNoPlatformWordsBinding()); };
        default:
            // An empty factory: the probe has nothing to make a binding with.
            return {};
    }
}

// A Direct3D device without destination-colour source blending.
DX7Device WithoutDestColorBlend()
{
    DX7Device device = Hal();
    // Clears one of the source blend bits that Direct3DDeviceFilter requires, so the filter turns
    // this device down though it is otherwise the capable one.
    device.desc.triCaps.srcBlendCaps &= ~0x100u;
    return device;
}

// One registry value. {"DisableGL", "1", 0} is written as a string and its number ignored;
// {"ClientRenderer", nullptr, 2} is written as the number 2.
struct Preference {
    const char* name;
    const char* text;  // a string value, or null for the number
    uint32_t number;
};

// Swaps the process-wide registry store, Direct3D system and GL bindings for test ones and takes
// them out again afterwards. The probe's flags are process-wide too, so they are reset at both
// ends; otherwise one test's switches would decide the next test's outcome.
class RendererProbeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Store = std::make_shared<CMemoryRegistryStore>();
        SetRegistryStore(m_Store);
        CRendererProbe::ResetForTest();
    }
    void TearDown() override
    {
        CRendererProbe::ResetForTest();
        SetRegistryStore(nullptr);
        SetDX7System(nullptr);
        SetProbeGLBindings({});
    }
    void Install(std::vector<DX7Driver> drivers, EGL gl)
    {
        // The fixture keeps a share of the fake system so that a test can count its enumerations
        // after the probe has run.
        m_System = std::make_shared<CFakeDX7System>(std::move(drivers));
        SetDX7System(m_System);
        SetProbeGLBindings(BindingsFor(gl));
    }
    void Prefer(const Preference& preference)
    {
        const CString key(kRendererPreferencesKey);
        if (preference.text)
            ASSERT_TRUE(RegistryWriteString(key, CString(preference.name), CString(preference.text)));
        else
            ASSERT_TRUE(RegistryWriteDWORD(key, CString(preference.name), preference.number));
    }
    // "GL D3D SW -> choice", as the probe sees it.
    static std::string Outcome(const CRendererProbe& probe)
    {
        // A missing renderer leaves dashes, and the number is the kind chosen: 2 OpenGL, 3
        // Direct3D 7, 4 software, 7 none. "GL --- SW -> 2" thus means that only Direct3D 7 is
        // missing and OpenGL was chosen.
        std::string text;
        text += probe.IsOpenGLAvailable() ? "GL " : "-- ";
        text += probe.IsDirect3D7Available() ? "D3D " : "--- ";
        text += probe.IsSoftwareAvailable() ? "SW" : "--";
        return text + " -> " + std::to_string(probe.ChooseRenderer());
    }

    std::shared_ptr<CMemoryRegistryStore> m_Store;
    std::shared_ptr<CFakeDX7System> m_System;
};

TEST_F(RendererProbeTest, AvailabilityAndChoiceOverDriversAndPreferences)
{
    struct Case {
        const char* name;
        std::vector<DX7Driver> drivers;
        EGL gl;
        std::vector<Preference> preferences;
        const char* outcome;
    };
    // Left to itself the choice goes to Direct3D 7, then OpenGL, then software. OpenGL also needs
    // some Direct3D device to pass the filter: with none it is lost too, while a lone software
    // device keeps it and costs only Direct3D 7. A preferred kind counts only if it is available;
    // otherwise the automatic order applies.
    const std::vector<Case> cases = {
        {"all available", {Primary({Rgb(), Hal(), TnLHal()})}, EGL::Capable, {}, "GL D3D SW -> 3"},
        {"OpenGL off by preference", {Primary({Hal()})}, EGL::Capable, {{"DisableGL", "1", 0}}, "-- D3D SW -> 3"},
        {"Direct3D 7 off by preference", {Primary({Hal()})}, EGL::Capable, {{"DisableDX7", "1", 0}}, "GL --- SW -> 2"},
        {"only the text 1 switches off",
         {Primary({Hal()})},
         EGL::Capable,
         {{"DisableGL", nullptr, 1}, {"DisableDX7", "true", 0}, {"DisableSW", "1 ", 0}},
         "GL D3D SW -> 3"},
        {"no Direct3D device passes the filter",
         {Primary({WithoutDestColorBlend()})},
         EGL::Capable,
         {},
         "-- --- SW -> 4"},
        {"no DirectDraw drivers at all", {}, EGL::Capable, {}, "-- --- SW -> 4"},
        {"only a software Direct3D device", {Primary({Rgb()})}, EGL::Capable, {}, "GL --- SW -> 2"},
        {"OpenGL without the swap hint",
         {Primary({Hal()})},
         EGL::NoSwapHint,
         {{"ClientRenderer", nullptr, 2}},
         "-- D3D SW -> 3"},
        {"no OpenGL context", {Primary({Hal()})}, EGL::None, {}, "-- D3D SW -> 3"},
        {"everything off gives none",
         {Primary({Hal()})},
         EGL::Capable,
         {{"DisableGL", "1", 0}, {"DisableDX7", "1", 0}, {"DisableSW", "1", 0}, {"ClientRenderer", nullptr, 2}},
         "-- --- -- -> 7"},
        {"preferred software", {Primary({Hal()})}, EGL::Capable, {{"ClientRenderer", nullptr, 4}}, "GL D3D SW -> 4"},
        {"preferred OpenGL", {Primary({Hal()})}, EGL::Capable, {{"ClientRenderer", nullptr, 2}}, "GL D3D SW -> 2"},
        {"preferred OpenGL, unavailable",
         {Primary({Hal()})},
         EGL::Capable,
         {{"ClientRenderer", nullptr, 2}, {"DisableGL", "1", 0}},
         "-- D3D SW -> 3"},
        {"preferred automatic", {Primary({Hal()})}, EGL::Capable, {{"ClientRenderer", nullptr, 1}}, "GL D3D SW -> 3"},
        {"preferred unknown kind",
         {Primary({Hal()})},
         EGL::Capable,
         {{"ClientRenderer", nullptr, 5}},
         "GL D3D SW -> 3"},
        {"preferred hardware gives Direct3D 7",
         {Primary({Hal()})},
         EGL::Capable,
         {{"ClientRenderer", nullptr, 6}},
         "GL D3D SW -> 3"},
        {"preferred hardware without Direct3D 7 gives OpenGL",
         {Primary({Rgb()})},
         EGL::Capable,
         {{"ClientRenderer", nullptr, 6}},
         "GL --- SW -> 2"},
    };
    for (const Case& test : cases) {
        // Run again for each row to get an empty registry and fresh flags. Without it the
        // preferences and switches of one row would carry over into the next.
        SetUp();
        Install(test.drivers, test.gl);
        for (const Preference& preference : test.preferences)
            Prefer(preference);
        // The constructor does the probing, so drivers and preferences must already be in place
        // here.
        CRendererProbe probe;
        EXPECT_EQ(Outcome(probe), test.outcome) << test.name;
        EXPECT_FALSE(probe.IsKnownDevice()) << test.name;
    }
}

TEST_F(RendererProbeTest, ClearingIsForTheWholeProcessAndNeverUndone)
{
    Install({Primary({Hal()})}, EGL::Capable);
    CRendererInfo request;
    request.kind = CRendererInfo::kOpenGL;  // asks, never forces
    EXPECT_EQ(CRendererProbe().Negotiate({}, request), CRendererInfo::kDirect3D7);

    request.kind = CRendererInfo::kSoftware;
    // Granting software takes the other renderers away for good, which is why the hardware request
    // that follows finds nothing and takes software away as well.
    EXPECT_EQ(CRendererProbe().Negotiate({}, request), CRendererInfo::kSoftware);
    // Another frame window later asks for hardware: nothing is left.
    request.kind = CRendererProbe::kHardware;
    CRendererProbe later;
    EXPECT_EQ(later.Negotiate({}, request), CRendererInfo::kNone);
    // A recheck can only narrow. With nothing left it brings no renderer back and does not even
    // walk the drivers, as the count below shows.
    later.Recheck();
    EXPECT_EQ(Outcome(later), "-- --- -- -> 7");
    EXPECT_EQ(m_System->Enumerations(), 2);  // the first probe's two walks only
}

TEST_F(RendererProbeTest, SwitchesKeepOnlyAndRequests)
{
    Install({Primary({Hal()})}, EGL::Capable);
    CRendererProbe probe;
    EXPECT_TRUE(probe.IsAvailable(CRendererProbe::kHardware));
    // Kinds that name no renderer, such as automatic (1) and none (7), are not available, even
    // though all three renderers are.
    for (int32_t kind : {0, 1, 5, 7, 8})
        EXPECT_FALSE(probe.IsAvailable(kind)) << kind;

    RendererSwitches off;
    off.direct3D7Off = true;
    // The switch is applied before the choice, so a default request falls from Direct3D 7 to
    // OpenGL.
    EXPECT_EQ(probe.Negotiate(off, CRendererInfo{}), CRendererInfo::kOpenGL);
    probe.KeepOnly(7);  // names no renderer: nothing changes
    EXPECT_EQ(Outcome(probe), "GL --- SW -> 2");
    probe.KeepOnly(CRendererInfo::kSoftware);
    EXPECT_EQ(Outcome(probe), "-- --- SW -> 4");
    probe.DisableRenderer(CRendererInfo::kSoftware);
    // Hardware stands for Direct3D 7 or OpenGL, and KeepOnly has already removed both.
    EXPECT_FALSE(probe.IsAvailable(CRendererProbe::kHardware));
    EXPECT_EQ(probe.ChooseRenderer(), CRendererInfo::kNone);
}

TEST_F(RendererProbeTest, RecheckNarrowsWhatTheDriversNoLongerOffer)
{
    Install({Primary({Hal()})}, EGL::Capable);
    CRendererProbe probe;
    EXPECT_EQ(Outcome(probe), "GL D3D SW -> 3");
    // Both sides change under the living probe: only a software Direct3D device is left and GL is
    // gone. Its flags stay as they were until Recheck looks again.
    SetDX7System(std::make_shared<CFakeDX7System>(std::vector<DX7Driver>{Primary({Rgb()})}));
    SetProbeGLBindings({});
    probe.Recheck();
    EXPECT_EQ(Outcome(probe), "-- --- SW -> 4");
}

// A start that remembers answers, on the fake drivers given.
class RememberedRendererProbeTest : public RendererProbeTest {
public:
    using RendererProbeTest::Prefer;
    // Writes the kept answer's text directly, to let a test plant a damaged one for the next
    // start.
    void Keep(const std::string& text)
    {
        ASSERT_TRUE(RegistryWriteString(CString(kRendererProbeAnswerKey), CString("Answer"), CString(text.c_str())));
    }

protected:
    // Imitates a new process on the same machine: the flags are dropped while the registry store,
    // and with it the kept answer, stays. Remembering has to be on before the first probe is
    // constructed.
    void NewStart(std::vector<DX7Driver> drivers, EGL gl)
    {
        CRendererProbe::ResetForTest();
        CRendererProbe::RememberAnswers(true);
        // Installs a new fake system, so the enumeration count starts from zero with every start.
        Install(std::move(drivers), gl);
    }
    // Gives an empty string when no answer is kept.
    std::string Kept() const
    {
        CString text;
        return RegistryReadString(CString(kRendererProbeAnswerKey), CString("Answer"), text) ? text.ToUtf8() : "";
    }
    void TearDown() override
    {
        // The extra setting is process-wide and the base fixture does not know it, so it is
        // cleared here.
        SetProbeSettingExtra("");
        RendererProbeTest::TearDown();
    }
};

TEST_F(RememberedRendererProbeTest, ALaterStartAnswersFromTheKeptAnswerUntilItProbesAgain)
{
    // The first start on this machine probes and keeps its answer.
    NewStart({Primary({Hal()})}, EGL::Capable);
    // Constructing the probe walks the drivers twice and stores the answer; the temporary itself
    // is not needed afterwards.
    EXPECT_EQ(Outcome(CRendererProbe()), "GL D3D SW -> 3");
    EXPECT_EQ(m_System->Enumerations(), 2);
    EXPECT_FALSE(CRendererProbe::ConfirmRememberedAnswer());  // nothing to confirm

    // The next start: the drivers lost Direct3D 7, which the kept answer
    // does not know before the probe runs again.
    NewStart({Primary({Rgb()})}, EGL::Capable);
    CRendererProbe probe;
    EXPECT_EQ(Outcome(probe), "GL D3D SW -> 3");
    // No enumeration: the outcome comes from the registry alone, which is why it still lists
    // Direct3D 7.
    EXPECT_EQ(m_System->Enumerations(), 0);
    EXPECT_EQ(Kept().back(), '?');                    // taken, not yet confirmed
    probe.DisableRenderer(CRendererInfo::kSoftware);  // a switch while it waits

    // True says that the new probe differs from the answer taken. The drivers now give "GL ---
    // SW", and the software switch made meanwhile is taken off that, leaving "GL --- --".
    EXPECT_TRUE(CRendererProbe::ConfirmRememberedAnswer());
    EXPECT_EQ(Outcome(probe), "GL --- -- -> 2");  // the switch holds
    EXPECT_EQ(m_System->Enumerations(), 2);
    // Confirming is done once for each start; a second call returns false without another walk.
    EXPECT_FALSE(CRendererProbe::ConfirmRememberedAnswer());
    EXPECT_EQ(m_System->Enumerations(), 2);

    // The start after takes the new answer, without the last one's switch.
    NewStart({Primary({Rgb()})}, EGL::Capable);
    EXPECT_EQ(Outcome(CRendererProbe()), "GL --- SW -> 2");
    EXPECT_EQ(m_System->Enumerations(), 0);
    // False here means that nothing changed, not that nothing was done: the drivers were walked,
    // as the count shows.
    EXPECT_FALSE(CRendererProbe::ConfirmRememberedAnswer());  // the same answer
    EXPECT_EQ(m_System->Enumerations(), 2);
}

// The frame thread probes again while a control thread reads and a frame
// switches a renderer off: every switch outlives the new answer.
TEST_F(RememberedRendererProbeTest, ASwitchMadeWhileTheProbeRunsAgainHolds)
{
    // The first start only leaves an answer behind. The second takes it, so that there is
    // something to confirm while the threads run.
    NewStart({Primary({Rgb(), Hal()})}, EGL::Capable);
    static_cast<void>(CRendererProbe());
    NewStart({Primary({Rgb(), Hal()})}, EGL::Capable);
    CRendererProbe probe;
    // Three parties: the confirming thread, the reading thread and the test's own, which does the
    // switching.
    std::barrier start(3);
    std::thread confirm([&] {
        start.arrive_and_wait();
        EXPECT_FALSE(CRendererProbe::ConfirmRememberedAnswer());
    });
    std::thread reader([&] {
        start.arrive_and_wait();
        // OpenGL and software stay available throughout, so the reader must never meet a moment
        // with no renderer, even while the new answer replaces the old.
        for (int round = 0; round < 50; ++round)
            EXPECT_NE(probe.ChooseRenderer(), CRendererInfo::kNone);
    });
    start.arrive_and_wait();
    // This may fall before, during or after the second probe. In each case Direct3D 7 has to be
    // off at the end, although the drivers still offer it.
    probe.DisableRenderer(CRendererInfo::kDirect3D7);
    confirm.join();
    reader.join();
    EXPECT_EQ(Outcome(probe), "GL --- SW -> 2");
}

TEST_F(RememberedRendererProbeTest, AnAnswerKeptUnderAnotherSettingOrDamagedIsProbedPast)
{
    struct Case {
        const char* name;
        std::function<void(RememberedRendererProbeTest&, const std::string& kept)> change;
        // Null stands for the full "GL D3D SW -> 3", which is what a fresh probe of these drivers
        // gives.
        const char* outcome;
    };
    // Each change but the control must make the next start probe again. Among the damaged texts,
    // the cut one has 17 characters and the lengthened one 19, while the one ending in g has the
    // right 18 but is not all hexadecimal: length and digits both count.
    const std::vector<Case> cases = {
        {"unchanged (the control)", [](auto&, const std::string&) {}, nullptr},
        {"another GL setting of the environment", [](auto&, const std::string&) { setenv("QT_OPENGL", "software", 1); },
         "GL D3D SW -> 3"},
        {"OpenGL switched off by preference since",
         [](auto& test, const std::string&) {
             // Preferences are part of what an answer depends on, so the old one is dropped and
             // the new probe leaves OpenGL out.
             test.Prefer({"DisableGL", "1", 0});
         },
         "-- D3D SW -> 3"},
        {"the process's own setting changed",
         [](auto&, const std::string&) { SetProbeSettingExtra("ZM_TEST_DX7_HARDWARE=1"); }, "GL D3D SW -> 3"},
        {"cut", [](auto& test, const std::string& kept) { test.Keep(kept.substr(0, kept.size() - 1)); }, nullptr},
        {"lengthened", [](auto& test, const std::string& kept) { test.Keep(kept + "0"); }, nullptr},
        {"no hexadecimal digit",
         [](auto& test, const std::string& kept) { test.Keep(kept.substr(0, kept.size() - 1) + "g"); }, nullptr},
        {"another digest", [](auto& test, const std::string& kept) { test.Keep("0" + kept.substr(1)); }, nullptr},
        {"empty", [](auto& test, const std::string&) { test.Keep(""); }, nullptr},
        {"a start took it and never confirmed it",
         [](auto&, const std::string&) {
             // A whole start in between that takes the answer and ends without confirming it. The
             // question mark it leaves makes the next start probe for itself.
             CRendererProbe::ResetForTest();
             CRendererProbe::RememberAnswers(true);
             static_cast<void>(CRendererProbe());
         },
         nullptr},
    };
    for (const Case& test : cases) {
        SetUp();
        NewStart({Primary({Hal()})}, EGL::Capable);
        static_cast<void>(CRendererProbe());
        const std::string kept = Kept();
        // Also keeps the substr calls in the changes within range.
        ASSERT_EQ(kept.size(), 18u) << test.name;
        test.change(*this, kept);

        NewStart({Primary({Hal()})}, EGL::Capable);
        // Worked out while the row's changed settings are still in force; only then are they put
        // back, so that the next row starts without them.
        const std::string outcome = Outcome(CRendererProbe());
        unsetenv("QT_OPENGL");
        SetProbeSettingExtra("");
        const bool control = std::string(test.name).starts_with("unchanged");
        // Two walks mean that the probe ran, none that the kept answer was used.
        EXPECT_EQ(m_System->Enumerations(), control ? 0 : 2) << test.name;
        EXPECT_EQ(outcome, test.outcome ? test.outcome : "GL D3D SW -> 3") << test.name;
        // A probed answer is kept again for the start after.
        if (!control) {
            EXPECT_EQ(Kept().size(), 18u) << test.name;
        }
    }
}

TEST_F(RendererProbeTest, AProcessThatDoesNotRememberKeepsNothing)
{
    Install({Primary({Hal()})}, EGL::Capable);
    // Remembering was not switched on, so this probe leaves the registry alone and there is no
    // answer to confirm later.
    static_cast<void>(CRendererProbe());
    CString text;
    EXPECT_FALSE(RegistryReadString(CString(kRendererProbeAnswerKey), CString("Answer"), text));
    EXPECT_FALSE(CRendererProbe::ConfirmRememberedAnswer());
}

TEST(RendererProbeFilterTest, EveryRequiredBitMustBeThere)
{
    // The starting point passes the filter. Each loop then clears a single bit in a fresh copy, so
    // a failure can come only from that bit and every bit listed is required by itself.
    const DX7DeviceDesc capable = CapableDesc(kHalDeviceGuid, kDevCapsHwRasterization);
    EXPECT_EQ(CRendererProbe::Direct3DDeviceFilter({}, capable), kDX7Ok);
    for (uint32_t bit : {0x04u, 0x08u, 0x10u, 0x40u}) {
        DX7DeviceDesc desc = capable;
        desc.textureOpCaps &= ~bit;
        EXPECT_EQ(CRendererProbe::Direct3DDeviceFilter({}, desc), kDX7Fail) << bit;
    }
    // 0x100 is the bit that WithoutDestColorBlend clears.
    for (uint32_t bit : {0x002u, 0x010u, 0x020u, 0x100u, 0x200u}) {
        DX7DeviceDesc desc = capable;
        desc.triCaps.srcBlendCaps &= ~bit;
        EXPECT_EQ(CRendererProbe::Direct3DDeviceFilter({}, desc), kDX7Fail) << bit;
    }
    for (uint32_t bit : {0x02u, 0x04u, 0x10u, 0x20u}) {
        DX7DeviceDesc desc = capable;
        desc.triCaps.destBlendCaps &= ~bit;
        EXPECT_EQ(CRendererProbe::Direct3DDeviceFilter({}, desc), kDX7Fail) << bit;
    }
}

TEST(KnownDeviceTableTest, OnlyAnExactRowBeforeTheEndMatches)
{
    CDeviceRecord record;
    record.identifier.vendorId = 0x1002;
    record.identifier.deviceId = 0x5159;
    // Driver version 6.13.10.6118, compared part by part with the rows below.
    const uint16_t version[4] = {6, 13, 10, 6118};
    std::copy(version, version + 4, record.driverVersion);
    record.osVersion.platformId = kOSPlatformNT;
    record.osVersion.majorVersion = 5;
    record.osVersion.minorVersion = 1;
    // The built-in table has no row for this device; a search without a match gives null.
    EXPECT_EQ(FindKnownDevice(GetKnownDeviceTable(), record), nullptr);

    // The first row fails on its last version part, 6117 against 6118. The second agrees in every
    // field and is returned with action 3, so the search gets no further.
    const KnownDeviceRow table[] = {
        {0x1002, 0x5159, 2, 5, 1, {6, 13, 10, 6117}, 2},  // another driver build
        {0x1002, 0x5159, 2, 5, 1, {6, 13, 10, 6118}, 3},
        {0xFFFF, 0xFFFF, 0, 0, 0, {0, 0, 0, 0}, 4},
        {0x1002, 0x5159, 2, 5, 1, {6, 13, 10, 6118}, 2},  // beyond the end row
    };
    const KnownDeviceRow* row = FindKnownDevice(table, record);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->action, 3);
    // The operating system counts as well: 5.0 instead of 5.1 is enough to lose the match.
    record.osVersion.minorVersion = 0;
    EXPECT_EQ(FindKnownDevice(table, record), nullptr);
}

// Two frame windows negotiating at once while a third reads: the probe runs
// once, and all see the same flags.
TEST_F(RendererProbeTest, TwoFramesProbingAtOnce)
{
    Install({Primary({Rgb(), Hal()})}, EGL::Capable);
    constexpr int kThreads = 3;
    std::barrier start(kThreads);
    // Each thread writes only its own element, so the vector needs no lock. The initial 0 is no
    // renderer's kind, so a thread that failed to choose would show.
    std::vector<int32_t> choices(kThreads, 0);
    std::vector<std::thread> threads;
    for (int index = 0; index < kThreads; ++index) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run.
        threads.emplace_back([&, index] {
            start.arrive_and_wait();
            CRendererProbe probe;
            for (int round = 0; round < 20; ++round) {
                choices[index] = probe.ChooseRenderer();
                // A default request asks for nothing in particular, so it must leave the flags as
                // the other threads see them.
                probe.ApplyRequestedMode(CRendererInfo{});
                CDeviceEnumerator enumerator;
                enumerator.Enumerate(CRendererProbe::Direct3DDeviceFilter);
                CDeviceRecord chosen;
                // Both the software and the HAL device are enumerated, and the selection has to
                // settle on the HAL one in every round.
                if (enumerator.SelectDevice(&chosen, 0) == kDX7Ok) {
                    EXPECT_EQ(std::string(chosen.name), "Direct3D HAL");
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int32_t choice : choices)
        EXPECT_EQ(choice, CRendererInfo::kDirect3D7);
}

// This machine's Mesa through our own layer: a software GL renderer gives no
// hardware Direct3D device, so the automatic choice is OpenGL.
TEST_F(RendererProbeTest, OnThisMachineTheAutomaticChoiceMakesTheOpenGLContext)
{
    // No fake drivers here: the Direct3D 7 answers come from the layer built on GL, and the
    // factory learns both how to probe and how to make an OpenGL context.
    InstallGLRendererProbe(CreateEglHeadlessGLBinding);
    RegisterOpenGLRenderContext(CreateEglHeadlessGLBinding);

    CRendererProbe probe;
    EXPECT_TRUE(probe.IsOpenGLAvailable());
    EXPECT_TRUE(probe.IsSoftwareAvailable());
    // Holds on either kind of machine: if Direct3D 7 is available it is the automatic choice, and
    // if not it cannot be chosen.
    EXPECT_EQ(probe.IsDirect3D7Available(), probe.ChooseRenderer() == CRendererInfo::kDirect3D7);

    for (int32_t kind : {CRendererInfo::kAutomatic, CRendererInfo::kOpenGL}) {
        if (kind == CRendererInfo::kAutomatic && probe.IsDirect3D7Available())
            continue;  // a hardware GL driver: the automatic choice is Direct3D 7
        CRendererInfo info;
        info.kind = kind;
        std::unique_ptr<CRenderContext> context = GetRenderContextFactory().ChooseAndCreate(info, CString());
        // ChooseAndCreate writes the kind it settled on back into info, so an automatic request
        // reads as OpenGL afterwards.
        EXPECT_EQ(info.kind, CRendererInfo::kOpenGL) << kind;
        auto* openGL = dynamic_cast<CWGLRenderContext*>(context.get());
        ASSERT_NE(openGL, nullptr) << kind;
        openGL->Create(1, CPixelRect{0, 0, 32, 32});
        EXPECT_TRUE(openGL->IsBound());
        openGL->Destroy();
    }
    // The factory is shared by the process and the fixture's TearDown does not touch it, so the
    // probe and the maker are taken out here.
    GetRenderContextFactory().SetProbe({});
    GetRenderContextFactory().SetMaker(CRendererInfo::kOpenGL, {});
}

}  // namespace
