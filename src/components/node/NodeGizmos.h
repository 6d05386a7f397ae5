// The drawable helpers every positioned component carries: its bounding boxes
// and its pivot axes. Their renderers draw them from what they hold.
#pragma once

#include "components/traversal/RenderObject.h"
#include "foundation/math/BoundingBox.h"
#include "foundation/math/Color.h"
#include "foundation/math/Matrix44.h"

class CBoundsItem final : public IRenderObject {
public:
    CBoundsItem() = default;
    CBoundsItem(uint8_t red, uint8_t green, uint8_t blue) { Color.SetBytes(red, green, blue, 255); }

    int32_t GetRenderTag() const override { return kRenderTagBoundingBox; }
    // Visible flag, colour and box.
    void CopyStateFrom(const CBoundsItem& other)
    {
        Visible = other.Visible;
        Color = other.Color;
        Box = other.Box;
    }

    bool Visible = false;
    CColor Color;
    CBoundingBox Box;
};

// Three axis lines of constant size on screen, drawn without lighting,
// texturing, blending or depth test.
class CPivotAxesItem final : public IRenderObject {
public:
    // Order of the extents: +x, -x, +y, -y, +z, -z.
    static constexpr int kExtentCount = 6;

    int32_t GetRenderTag() const override { return kRenderTagPivotAxes; }
    void CopyStateFrom(const CPivotAxesItem& other)
    {
        Visible = other.Visible;
        Matrix = other.Matrix;
        XColor = other.XColor;
        YColor = other.YColor;
        ZColor = other.ZColor;
        for (int i = 0; i < kExtentCount; ++i)
            Extents[i] = other.Extents[i];
    }

    bool Visible = false;
    // Recomputed by every render pass while visible.
    CMatrix44 Matrix;
    CColor XColor{1, 0, 0, 1};
    CColor YColor{0, 1, 0, 1};
    CColor ZColor{0, 0, 1, 1};
    // Pixels on screen in a perspective view, units in an orthographic one.
    float Extents[kExtentCount] = {40.0f, 10.0f, 40.0f, 10.0f, 40.0f, 10.0f};
};
