// The component kinds: their type codes and names, and the rule that says
// under which parents each kind may hang.
//
// Every type code has bit 0x1000000; positioned kinds (layer, group, model,
// light, camera, sound, text) also have bit 0x2000000. A parent may hold a
// child when the parent's type code shares a bit with the child kind's
// allowed-parent mask, so the rule is on bits, not on a list of parents.
#pragma once

#include <cstdint>
#include <span>

#include "foundation/text/CString.h"

constexpr int32_t kTypeScene = 0x1000001;
constexpr int32_t kTypeMaterial = 0x1000010;
constexpr int32_t kTypeImage = 0x1000020;
constexpr int32_t kTypeMusic = 0x1000100;
constexpr int32_t kTypeAnimationTrack = 0x1000200;
constexpr int32_t kTypeBehavior = 0x1000400;
constexpr int32_t kTypeVideo = 0x1001020;  // carries the image bit too
constexpr int32_t kTypeLayer = 0x3000002;
constexpr int32_t kTypeGroup = 0x3000004;
constexpr int32_t kTypeModel = 0x3000008;
constexpr int32_t kTypeLight = 0x3000040;
constexpr int32_t kTypeCamera = 0x3000080;
constexpr int32_t kTypeSound = 0x3000800;
constexpr int32_t kTypeText = 0x3004000;

constexpr uint32_t kComponentTypeBit = 0x1000000;
constexpr uint32_t kNodeTypeBit = 0x2000000;
// The type code of the table's end row.
constexpr uint32_t kComponentTypeTableEnd = 0x800000;
// The child list in which a parent keeps every kind with the image bit
// (images and videos share one priority order).
constexpr uint32_t kChildKindImage = 0x4000000;

struct ComponentTypeInfo {
    uint32_t TypeCode;
    const char16_t* Name;
    uint32_t AllowedParentMask;
};

// The fourteen kinds and the end row, in table order.
std::span<const ComponentTypeInfo> GetComponentTypeTable();

// Builds the lookup from type code to row (every lookup below does this
// first); safe to call from any thread.
void BuildComponentTypeMaps();

// False when the child's type code has no row (the end row's code included);
// otherwise whether the parent's code shares a bit with the row's mask.
bool IsAttachable(uint32_t parentTypeCode, uint32_t childTypeCode);

// The kind's name, or empty text for a code without a row (and the end row).
CString GetComponentTypeName(uint32_t typeCode);

// The child list a kind lives in: its own type code, except kChildKindImage
// for every code with the image bit 0x20.
uint32_t ChildKindOf(uint32_t typeCode);
