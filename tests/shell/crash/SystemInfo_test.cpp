/*
 * Checks what CSystemInfo collects and writes as XML, in two ways. The first test reads the
 * machine it runs on and can compare only with what uname reports or ask that a field is filled.
 * The second builds a small folder tree with known files and passes it to Collect as the root, so
 * that exact values can be expected.
 */
#include "shell/crash/SystemInfo.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <filesystem>
#include <fstream>

#include "platform/gl/HeadlessGLStrings.h"
#include "shell/crash/XmlText.h"

namespace {

TEST(SystemInfo, ThisMachineNamesKernelDistributionProcessorsAndGLRenderer)
{
    CSystemInfo info;
    // No displays are passed, and the root is left at its default.
    info.Collect({}, ReadHeadlessGLStrings);
    utsname names{};
    ASSERT_EQ(0, uname(&names));
    EXPECT_NE(std::string::npos, info.osVersion.find(names.release));
    EXPECT_FALSE(info.osName.empty());
    // What /proc/cpuinfo lists (a container may list fewer than the machine
    // has online); how it is read is checked with files of our own below.
    EXPECT_GE(info.processors.size(), 1u);
    EXPECT_FALSE(info.gl.renderer.empty());
    EXPECT_FALSE(info.gl.version.empty());

    std::u16string xml;
    info.WriteXml(xml, 1);
    const std::string text = CString(xml).ToUtf8();
    EXPECT_NE(std::string::npos, text.find(names.release)) << text;
    EXPECT_NE(std::string::npos, text.find("NumProcs=\"" + std::to_string(info.processors.size()) + "\""));
    EXPECT_NE(std::string::npos, text.find("VideoProcessor=\"" + info.gl.renderer + "\"")) << text;
}

TEST(SystemInfo, ReadsTheFilesItIsGiven)
{
    // The process id keeps test runs at the same time out of each other's folders.
    const auto root = std::filesystem::temp_directory_path() / ("zm-sysinfo-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "etc");
    std::filesystem::create_directories(root / "proc");
    // Only cpu1 gets a frequency file, so the first processor has to end up with an empty maximum
    // clock.
    std::filesystem::create_directories(root / "sys/devices/system/cpu/cpu1/cpufreq");
    std::ofstream(root / "etc/os-release") << "NAME=\"Plain\"\nPRETTY_NAME=\"Plain Linux 3 (test)\"\n";
    std::ofstream(root / "proc/meminfo") << "MemTotal:       16303484 kB\nMemFree: 1 kB\n";
    // A blank line parts the processors. The second block leaves out family, model, stepping and
    // clock.
    std::ofstream(root / "proc/cpuinfo") << "processor\t: 0\nvendor_id\t: GenuineTest\ncpu family\t: 6\n"
                                            "model\t\t: 85\nmodel name\t: Test CPU @ 2.00GHz\nstepping\t: 7\n"
                                            "cpu MHz\t\t: 1999.998\n\nprocessor\t: 1\nvendor_id\t: GenuineTest\n"
                                            "model name\t: Test CPU @ 2.00GHz\n";
    std::ofstream(root / "sys/devices/system/cpu/cpu1/cpufreq/cpuinfo_max_freq") << "3500000\n";
    CSystemInfo info;
    // The GL reader may be null; the GL strings are then not asked for.
    info.Collect({{CString(u"HDMI-1"), 1920, 1080, 24, 59.94}}, nullptr, root.string());
    // Removed before the checks, so a failed ASSERT leaves nothing behind. Collect has read the
    // files by now.
    std::filesystem::remove_all(root);

    EXPECT_EQ("Plain Linux 3 (test)", info.osName);
    EXPECT_EQ("16303484", info.visibleMemory);
    ASSERT_EQ(2u, info.processors.size());
    EXPECT_EQ("GenuineTest", info.processors[0].manufacturer);
    // The fraction is cut and not rounded: 1999.998 gives 1999.
    EXPECT_EQ("1999", info.processors[0].currentClockSpeed);
    EXPECT_EQ("Family 6 Model 85 Stepping 7", info.processors[0].version);
    EXPECT_EQ("", info.processors[0].maxClockSpeed);
    // The file gives kHz and the field holds MHz: 3500000 becomes 3500.
    EXPECT_EQ("3500", info.processors[1].maxClockSpeed);
    std::u16string xml;
    info.WriteXml(xml, 0);
    // The refresh rate, unlike the clock speed, is rounded: 59.94 is written as 60.
    EXPECT_NE(std::u16string::npos,
              xml.find(u"<DisplayConfig Name=\"HDMI-1\" ColorDepth=\"24\" HResolution=\"1920\" RefreshRate=\"60\" "
                       u"VResolution=\"1080\">"));
}

}  // namespace
