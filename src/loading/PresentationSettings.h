// A presentation's settings (name, frame size, border colour, scale mode,
// renderer preference, anti-aliasing mode, revision) to and from the
// presentation-settings node, and its font cache to the font-list node. The
// settings reach the presentation through the small target below, which the
// playback core implements; absent settings take their defaults.
#pragma once

#include <cstdint>
#include <memory>

#include "components/traversal/PixelRect.h"
#include "foundation/text/CString.h"

class CCFNode;
class CFontCache;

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

    // The save direction; the revision is not read, a saved node says 1.
    virtual CString GetName() const = 0;
    virtual CPixelRect GetFrameRect() const = 0;
    virtual int32_t GetScaleMode() const = 0;
    // Packed 0x00BBGGRR.
    virtual uint32_t GetBorderColor() const = 0;
    virtual int32_t GetPreferredRenderer() const = 0;
    virtual int32_t GetFSAAMode() const = 0;
};

void ApplyPresentationSettings(const CCFNode& node, IPresentationSettingsTarget& target);

// A new settings node (type 1) holding all nine settings, each stored or its
// default: "Version" 1, the frame's width and height, the border colour as an
// opaque colour.
std::unique_ptr<CCFNode> PresentationSettingsToCF(const IPresentationSettingsTarget& source);

// Null when include is 0 (or there is no cache); otherwise a font-list node
// (type 16) with one font-buffer node per cached font, in the cache's order.
std::unique_ptr<CCFNode> FontListToCF(const CFontCache* cache, int32_t include);
