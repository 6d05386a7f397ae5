// The tree of the built-in presentation, also what the desktop tests open as
// a file of their own.
#pragma once

#include <cstdint>
#include <memory>

#include "zmfile/cf/CFNode.h"
#include "zmfile/cf/CFValue.h"

// The built-in presentation's border, 0x00BBGGRR: dark blue.
inline constexpr uint32_t kBuiltInBorderColor = 0x00402010u;
// The scene's background and the model's material colour, which the tests
// look for in the drawn frame.
inline constexpr CCFColor kBuiltInBackground{24, 24, 40, 255};
inline constexpr CCFColor kBuiltInModelColor{230, 140, 30, 255};
// The key light's ambient share, out of 255: what faces turned away keep.
inline constexpr uint8_t kBuiltInLightAmbient = 80;
// The box's resting angles, in degrees.
inline constexpr float kBuiltInModelTilt = 25.0f;
inline constexpr float kBuiltInModelTurn = 35.0f;
// From there the box turns slowly about its upright axis, once in this time.
inline constexpr int32_t kBuiltInTurnPeriodMs = 30000;
// The emblem's behaviour lifts and lowers it by up to this many units while
// it turns.
inline constexpr float kBuiltInBobHeight = 6.0f;

// The title line's colour, size in points and height in the scene (the
// box's centre is at 0, y upwards), below the box.
inline constexpr CCFColor kBuiltInTitleColor{235, 235, 245, 255};
inline constexpr float kBuiltInTitlePoints = 10.0f;
inline constexpr float kBuiltInTitleHeight = -95.0f;

// A wide (8:3) titled scene on a border of the colour: a background, a layer
// with a camera, a light, a slowly turning lit box with its material and a
// title line naming the program and version below the box.
std::unique_ptr<CCFNode> BuildBuiltInScene(const char* version, uint32_t borderColor = kBuiltInBorderColor);
