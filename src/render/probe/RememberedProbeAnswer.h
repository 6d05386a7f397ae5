// The renderer probe's answer kept in the settings store between starts, so
// that a start can draw its first frame before it probes: the answer is
// kept with a digest of the setting it was found under (the machine's name,
// the display and GL driver variables of the environment, the renderer
// preferences and what the process adds), and read back only under the same
// setting.
#pragma once

#include <string>

// Which render contexts the probe found able to run.
struct RendererProbeFlags {
    bool openGL = false;
    bool direct3D7 = false;
    bool software = false;
    bool knownDevice = false;

    bool operator==(const RendererProbeFlags&) const = default;
};

// Where the answer is kept, under the current user.
inline constexpr const char* kRendererProbeAnswerKey = "Software\\Zevro\\Client\\3.0\\RendererProbe";

// A text the process adds to the setting (what else it read that changes
// the answer), e.g. "name=value".
void SetProbeSettingExtra(std::string extra);
// The setting a probe answers under, the preferences' own flags included.
std::string DescribeProbeSetting(const RendererProbeFlags& preferences);

// The answer kept under the setting; false when none was kept, another
// setting's was, the kept text does not read as one, or a start that took it
// never confirmed it (it may have failed with it).
bool ReadRememberedProbeAnswer(const std::string& setting, RendererProbeFlags& answer);
// Keeps the answer under the setting, in one value: two starts writing at
// once leave one whole answer. An answer kept unconfirmed (a start taking
// it before it probes again) is not read back.
void RememberProbeAnswer(const std::string& setting, const RendererProbeFlags& answer, bool confirmed = true);
