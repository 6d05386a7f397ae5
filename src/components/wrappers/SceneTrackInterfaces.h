// The Scene and AnimationTrack wrappers.
#pragma once

#include <cstdint>

#include "components/wrappers/PropertyAccessorBase.h"
#include "foundation/math/Color.h"
#include "foundation/text/CString.h"

class CAnimationTrack;
class CBezierAnimator;
class CScene;
class IBezierAnimator;

class IScene : public CPropertyAccessorBase {
public:
    explicit IScene(CAsset* component);
    ~IScene() override { m_Scene = nullptr; }

    // A copy of the colour; setting gives the scene a shared colour of its own.
    virtual void GetBackgroundColor(CColor& color);
    virtual void SetBackgroundColor(const CColor& color);

private:
    CScene& Scene() const;

    CScene* m_Scene;
};

class IAnimationTrack : public CPropertyAccessorBase {
public:
    explicit IAnimationTrack(CAsset* component);
    ~IAnimationTrack() override { m_Track = nullptr; }

    virtual CString GetPropertyName();
    virtual void SetPropertyName(const char16_t* name);
    virtual CBezierAnimator* GetAnimator();
    // Hands the track to the visitor (an animator wrapper attaches its
    // animator to it) and answers the visitor's result; a null visitor
    // raises the generic failure.
    virtual int32_t Accept(IBezierAnimator* visitor);

private:
    CAnimationTrack& Track() const;

    CAnimationTrack* m_Track;
};
