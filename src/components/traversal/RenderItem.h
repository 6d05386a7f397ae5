// One submitted piece of a frame, and the least of the render context that
// components call: its Submit. The render context derives from the sink; tests
// use a sink that records the items.
#pragma once

class CMatrix44;
class IRenderObject;

// Copied by value; the object and the transform belong to the component and
// live until the frame is drawn (the presentation holds its scene lock).
struct RenderItem {
    IRenderObject* object = nullptr;
    // The world transform to draw with; null for the scene and the background.
    const CMatrix44* transform = nullptr;
    // Camera-space depth, for sorting.
    float depth = 0.0f;
    // Blends with what lies behind it, for sorting.
    bool translucent = false;
};

class IRenderItemSink {
public:
    virtual void Submit(const RenderItem& item) = 0;

protected:
    ~IRenderItemSink() = default;
};
