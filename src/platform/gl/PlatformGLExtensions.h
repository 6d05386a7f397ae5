// What every GL binding adds to the driver's own extensions. The context
// switches OpenGL off without the swap-hint extension, which no driver here
// reports; the bindings offer it themselves and take the hint as a full swap.
#pragma once

// The words a binding puts before its window system's own extension names.
inline constexpr const char* kPlatformGLExtensions = "GL_WIN_swap_hint";

// The entry points the bindings provide themselves (the swap hint), or null.
void* LookUpPlatformGLEntryPoint(const char* name);
