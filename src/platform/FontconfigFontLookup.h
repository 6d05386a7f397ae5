// The system font lookup of this platform, over fontconfig: a face name is a
// family that fontconfig knows (its best face for that family), or a family
// followed by one of its style names ("DejaVu Sans Bold"). Only outline faces
// count, and a family fontconfig would stand in for another is not reported.
#pragma once

#include <memory>

#include "foundation/settings/SystemFontLookup.h"

std::shared_ptr<ISystemFontLookup> CreateFontconfigFontLookup();
