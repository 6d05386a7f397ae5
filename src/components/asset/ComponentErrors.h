// The failure codes of components and their factory.
#pragma once

#include <cstdint>

#include "foundation/errors/ZVException.h"

// A null argument, an uninitialised component, a type code without a class,
// a failed creation.
constexpr uint32_t kErrorComponent = ModuleErrorCode(22000);  // 0x800455F0
// A component attached under itself or under one of its own descendants.
constexpr uint32_t kErrorAttachToItself = ModuleErrorCode(22350);  // 0x8004574E
// A child kind that may not hang under that parent's kind.
constexpr uint32_t kErrorNotAttachable = ModuleErrorCode(22351);  // 0x8004574F
// A scene walk that left its stacks unbalanced.
constexpr uint32_t kErrorUnbalancedTraversal = ModuleErrorCode(17509);  // 0x80044465
// A behaviour buffer asked for its version without a place to put it.
constexpr uint32_t kErrorBehaviorBuffer = ModuleErrorCode(22601);  // 0x80045849
