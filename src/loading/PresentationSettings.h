// Applies a presentation-settings node (name, frame size, border colour, scale
// mode, renderer preference, anti-aliasing mode, revision) to a presentation.
// The settings reach the presentation through the small target below, which
// the playback core implements; absent settings take their defaults.
#pragma once

#include <cstdint>

#include "components/PixelRect.h"
#include "foundation/text/CString.h"

class CCFNode;

class IPresentationSettingsTarget {
public:
    virtual ~IPresentationSettingsTarget() = default;
    virtual void SetFrameRect(const CPixelRect& rect) = 0;
    virtual void SetScaleMode(int32_t mode) = 0;
    virtual void SetName(const CString& name) = 0;
    // Packed 0x00BBGGRR.
    virtual void SetBorderColor(uint32_t color) = 0;
    virtual void SetPreferredRenderer(int32_t renderer) = 0;
    virtual void SetFSAAMode(int32_t mode) = 0;
    virtual void SetVersion(int32_t version) = 0;
};

void ApplyPresentationSettings(const CCFNode& node, IPresentationSettingsTarget& target);
