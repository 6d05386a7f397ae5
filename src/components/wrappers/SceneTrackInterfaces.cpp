/*
 * Forwards the calls on a scene or track wrapper to the typed component behind it. Each
 * constructor casts the component once and keeps the typed pointer. Later calls reach it through
 * Scene() or Track(), which raise the generic failure when the cast gave null.
 */
#include "components/wrappers/SceneTrackInterfaces.h"

#include "components/animation/AnimationTrack.h"
#include "components/node/Scene.h"
#include "components/wrappers/BezierInterfaceWrappers.h"
#include "foundation/errors/ZVException.h"

IScene::IScene(CAsset* component) : CPropertyAccessorBase(component), m_Scene(dynamic_cast<CScene*>(component)) {}

CScene& IScene::Scene() const
{
    ZV_CHECK(m_Scene, kErrorGeneric, "scene wrapper without a scene");
    return *m_Scene;
}

void IScene::GetBackgroundColor(CColor& color)
{
    // Without a stored colour the caller's variable keeps its old value, so a caller should
    // initialise it first.
    if (const CColor* stored = Scene().GetBackgroundColor().Get())
        color = *stored;
}

void IScene::SetBackgroundColor(const CColor& color)
{
    Scene().SetBackgroundColor(CSharedColor(new CColor(color)));
}

IAnimationTrack::IAnimationTrack(CAsset* component)
    : CPropertyAccessorBase(component), m_Track(dynamic_cast<CAnimationTrack*>(component))
{
}

CAnimationTrack& IAnimationTrack::Track() const
{
    ZV_CHECK(m_Track, kErrorGeneric, "track wrapper without a track");
    return *m_Track;
}

CString IAnimationTrack::GetPropertyName()
{
    return Track().GetPropertyName();
}

void IAnimationTrack::SetPropertyName(const char16_t* name)
{
    // A null name is stored as an empty text.
    Track().SetPropertyName(CString(name ? name : u""));
}

CBezierAnimator* IAnimationTrack::GetAnimator()
{
    return Track().GetAnimator();
}

int32_t IAnimationTrack::Accept(IBezierAnimator* visitor)
{
    ZV_CHECK(visitor, kErrorGeneric, "track handed to no visitor");
    return visitor->AttachToTrack(&Track());
}
