// Caps Lock pressed and released through the X server's test extension, as
// an outside marker for measurements. The extension's library is loaded when
// first needed, so a desktop without it only loses the marker.
#pragma once

// False without a display or without the extension.
bool ToggleCapsLockWithXTest();
