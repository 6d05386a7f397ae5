// Failure codes of rendering (the block 0x80043A98 to 0x80043B2F).
#pragma once

#include <cstdint>

// A page drawn that the vertex manager does not know, or a span outside its
// triangles.
constexpr uint32_t kErrorNoVertexRecord = 0x80043A98u;
// A device failure: the player falls back to the software rasteriser
// (CRenderContext::kErrorDeviceFailure).
constexpr uint32_t kErrorRenderDevice = 0x80043B2Fu;
