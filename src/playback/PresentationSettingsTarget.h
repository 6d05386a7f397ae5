// A presentation as the target of a loaded settings node.
#pragma once

#include "loading/PresentationSettings.h"

class CPresentation;

// Adapts the settings target interface to a CPresentation, so whatever applies the settings needs
// to know only the interface. It holds a reference and owns nothing, so the presentation must
// outlive this object.
class CPresentationSettingsTarget : public IPresentationSettingsTarget {
public:
    explicit CPresentationSettingsTarget(CPresentation& presentation) : m_Presentation(presentation) {}

    void SetFrameRect(const CPixelRect& rect) override;
    void SetScaleMode(int32_t mode) override;
    void SetName(const CString& name) override;
    void SetBorderColor(uint32_t color) override;
    void SetPreferredRenderer(int32_t renderer) override;
    void SetFSAAMode(int32_t mode) override;
    void SetVersion(int32_t version) override;

private:
    CPresentation& m_Presentation;
};
