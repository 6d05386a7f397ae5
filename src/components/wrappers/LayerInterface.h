// The Layer wrapper: the layer's place, size, border, colour and
// transparency; PivotX and PivotY are reached only through the property
// container.
#pragma once

#include "components/wrappers/ComponentPropertyAccessor.h"
#include "foundation/math/Color.h"

class CLayer;

class ILayer : public CComponentPropertyAccessor {
public:
    explicit ILayer(CNode* node);
    ~ILayer() override { m_Layer = nullptr; }

    // Percent of the window, as the layer stores them.
    virtual float GetX();
    virtual void SetX(float percent);
    virtual float GetY();
    virtual void SetY(float percent);
    virtual float GetWidth();
    virtual void SetWidth(float percent);
    virtual float GetHeight();
    virtual void SetHeight(float percent);
    virtual bool GetBorder();
    virtual void SetBorder(bool border);
    virtual void GetColor(CColor& color);
    virtual void SetColor(const CColor& color);
    virtual bool GetBackgroundTransparent();
    virtual void SetBackgroundTransparent(bool transparent);

private:
    CLayer& Layer() const;

    CLayer* m_Layer;
};
