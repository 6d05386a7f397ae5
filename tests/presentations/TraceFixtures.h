// Presentations for the trace tests, written by the system's own writer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "loading/LoadFixtures.h"
#include "loading/PresentationSettings.h"
#include "playback/presentation/Presentation.h"

namespace tracetest {

// Settings as a presentation would hold them, for the settings writer.
class CFixtureSettings : public IPresentationSettingsTarget {
public:
    CFixtureSettings(int32_t width, int32_t height, int32_t scaleMode = 32, uint32_t borderColor = 0)
        : m_Frame{0, 0, width, height}, m_ScaleMode(scaleMode), m_BorderColor(borderColor)
    {
    }
    void SetFrameRect(const CPixelRect& rect) override { m_Frame = rect; }
    void SetScaleMode(int32_t) override {}
    void SetName(const CString&) override {}
    void SetBorderColor(uint32_t) override {}
    void SetPreferredRenderer(int32_t) override {}
    void SetFSAAMode(int32_t) override {}
    void SetVersion(int32_t) override {}
    CString GetName() const override { return CString(u"Trace"); }
    CPixelRect GetFrameRect() const override { return m_Frame; }
    int32_t GetScaleMode() const override { return m_ScaleMode; }
    uint32_t GetBorderColor() const override { return m_BorderColor; }
    int32_t GetPreferredRenderer() const override { return 1; }
    int32_t GetFSAAMode() const override { return 0; }

private:
    CPixelRect m_Frame;
    int32_t m_ScaleMode;
    uint32_t m_BorderColor;
};

// Settings of the size and an asset list holding only the root scene's
// instance (a scene instance needs no source).
inline std::vector<uint8_t> RootScenePresentation(int32_t width, int32_t height)
{
    auto root = std::make_unique<CCFNode>(kCFNodePresentation);
    root->AddChild(PresentationSettingsToCF(CFixtureSettings(width, height)));
    CCFNode& list = loadtest::AddNode(*root, kCFNodeComponentList);
    loadtest::AddComponent(list, kTypeScene, CPresentation::GetRootAssetId())
        .SetProperty(kCFPropSourceId, CCFValueHolder(CGUID()));
    return loadtest::WriteFile(*root);
}

}  // namespace tracetest
