// What a component hands to drawing. A component keeps its render objects as
// members; the render context routes each submitted item by the object's tag,
// and its renderer reaches the component back through the object.
#pragma once

#include <cstdint>

// Four characters, the first in the most significant byte ('ZVSC').
constexpr int32_t MakeRenderTag(char a, char b, char c, char d)
{
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) |
                                static_cast<uint32_t>(static_cast<uint8_t>(d)));
}

constexpr int32_t kRenderTagScene = MakeRenderTag('Z', 'V', 'S', 'C');
// Opens a new layer batch.
constexpr int32_t kRenderTagLayer = MakeRenderTag('Z', 'V', 'L', 'A');
constexpr int32_t kRenderTagCamera = MakeRenderTag('Z', 'V', 'C', 'A');
constexpr int32_t kRenderTagLight = MakeRenderTag('Z', 'V', 'L', 'I');
constexpr int32_t kRenderTagModel = MakeRenderTag('Z', 'V', 'M', 'B');
constexpr int32_t kRenderTagText = MakeRenderTag('Z', 'V', 'T', 'M');
// The window background, submitted by the player.
constexpr int32_t kRenderTagBackground = MakeRenderTag('Z', 'V', 'R', 'B');
constexpr int32_t kRenderTagPivotAxes = MakeRenderTag('Z', 'V', 'P', 'P');
constexpr int32_t kRenderTagBoundingBox = MakeRenderTag('Z', 'V', 'B', 'B');

class IRenderObject {
public:
    virtual int32_t GetRenderTag() const = 0;
    virtual ~IRenderObject() = default;
};

// The render object of a component kind: the renderer of the tag reaches the
// component that holds it through GetOwner.
template <class Owner, int32_t Tag>
class CComponentRenderItem final : public IRenderObject {
public:
    explicit CComponentRenderItem(Owner& owner) : m_Owner(owner) {}
    CComponentRenderItem(const CComponentRenderItem&) = delete;
    CComponentRenderItem& operator=(const CComponentRenderItem&) = delete;

    int32_t GetRenderTag() const override { return Tag; }
    Owner& GetOwner() const { return m_Owner; }

private:
    Owner& m_Owner;
};
