// The reserved targets of the event registry.
#pragma once

#include "foundation/values/GUID.h"

// Events that belong to no asset: keyboard, wheel and button input, frame
// updates, global freeze and thaw, and the player's commands.
extern const CGUID g_GlobalEventTarget;
// The presentation's root asset (every bit set): mouse events that hit no
// asset, and the second raising of events from media components and assets.
extern const CGUID g_RootEventTarget;
