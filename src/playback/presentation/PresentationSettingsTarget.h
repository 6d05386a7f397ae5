// A presentation as the target of a loaded settings node and the source of a
// saved one.
#pragma once

#include "loading/PresentationSettings.h"

class CPresentation;

// Lets the settings code work through an interface without knowing the presentation class. The
// version can be set through it but not read back.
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

    CString GetName() const override;
    CPixelRect GetFrameRect() const override;
    int32_t GetScaleMode() const override;
    uint32_t GetBorderColor() const override;
    int32_t GetPreferredRenderer() const override;
    int32_t GetFSAAMode() const override;

private:
    // Held by reference, not owned: the presentation must outlive this object, which cannot be
    // pointed at another one later.
    CPresentation& m_Presentation;
};
