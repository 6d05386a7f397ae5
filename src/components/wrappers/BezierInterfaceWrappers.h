// The interface wrappers through which plug-ins and interpreters build
// animations: attach an animator to a track, add keys, set a key's time,
// value and eases. A wrapper never owns what it wraps: destroying it (also
// through Destroy) leaves the animator or key alive. The wrapped object is
// no component, so the base's component operations find none.
#pragma once

#include <cstdint>

#include "components/wrappers/PropertyAccessorBase.h"

class CBezierAnimator;
class CBezierKey;
class IBezierKey;

class IBezierAnimator : public CPropertyAccessorBase {
public:
    explicit IBezierAnimator(CBezierAnimator* animator) : CPropertyAccessorBase(nullptr), m_Animator(animator) {}
    ~IBezierAnimator() override { m_Animator = nullptr; }

    // The track takes ownership of the animator (CAnimationTrack::SetAnimator).
    // Null, a component that is not a track, or an animator that a track
    // already owns raises 0x80004005.
    virtual int32_t AttachToTrack(CAsset* component);
    // The key adds itself to the wrapped animator; a null key raises 0x80004005.
    virtual void AddKey(IBezierKey* key);

    CBezierAnimator* GetAnimator() const { return m_Animator; }

private:
    CBezierAnimator* m_Animator;
};

class IBezierKey : public CPropertyAccessorBase {
public:
    explicit IBezierKey(CBezierKey* key) : CPropertyAccessorBase(nullptr), m_Key(key) {}
    ~IBezierKey() override { m_Key = nullptr; }

    // No animator is told: the key is re-sorted when its animator next sorts.
    virtual void SetTime(int32_t time);
    // The key's own control values follow.
    virtual void SetValue(float value);
    virtual void SetEaseIn(int32_t ease);
    virtual void SetEaseOut(int32_t ease);
    // The animator owns the key from then on. A null animator, or a key that
    // an animator already owns, raises 0x80004005.
    virtual void AddToAnimator(CBezierAnimator* animator);

    CBezierKey* GetKey() const { return m_Key; }

private:
    CBezierKey& Key() const;

    CBezierKey* m_Key;
};
