/*
 * Adds up one vertex's bytes from its format flags: position, normal, diffuse and two coordinate
 * pairs give 12 + 12 + 4 + 16 = 44.
 */
#include "render/dx7/DX7Device.h"

uint32_t FvfVertexSize(uint32_t fvf)
{
    uint32_t size = 0;
    if ((fvf & kFvfXyzRhw) != 0)
        size += 16;
    else if ((fvf & kFvfXyz) != 0)
        size += 12;
    if ((fvf & kFvfNormal) != 0)
        size += 12;
    if ((fvf & kFvfDiffuse) != 0)
        size += 4;
    if ((fvf & kFvfSpecular) != 0)
        size += 4;
    return size + 8 * ((fvf & kFvfTexCountMask) >> kFvfTexCountShift);
}
