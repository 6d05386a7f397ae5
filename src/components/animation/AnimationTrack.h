// The animation track: a component hung under the component it animates,
// whose "Property" text names one float channel of the parent ("Position.x",
// "Opacity", or a behaviour parameter's name). Each time update evaluates the
// track's Bezier keys at the time of its time context and writes the value
// into the parent's memento through a small accessor.
//
// The keys are an animation buffer that tracks share (held through a counted
// handle). A track that gets a parent makes a private copy once and plays
// that, so shifting or editing one track's keys never moves another's; in
// client mode, where the authoring host owns the state, it plays the shared
// animator itself.
#pragma once

#include <cstdint>
#include <memory>

#include "components/animation/BezierAnimator.h"
#include "components/animation/TrackAccessor.h"
#include "components/asset/Asset.h"
#include "foundation/values/ZVSharedPtr.h"

// Holds the shared animator; a new holder starts with an empty one.
class CAnimatorHolder {
public:
    CAnimatorHolder();
    CAnimatorHolder(const CAnimatorHolder&) = delete;
    CAnimatorHolder& operator=(const CAnimatorHolder&) = delete;
    virtual ~CAnimatorHolder() = default;

    // The held animator's ids (the null id while the handle is empty).
    virtual CGUID GetBufferUniqueId() const;
    virtual void SetBufferUniqueId(const CGUID& id);
    virtual CGUID GetBufferContentId() const;
    virtual void SetBufferContentId(const CGUID& id);

    // The handle now holds a new animator copied from the current one; the
    // other holders of the old one keep it.
    void MakeUnique();

protected:
    ZVSharedPtr<CBezierAnimator> m_Animator;
};

class CAnimationTrack : public CAsset, public CAnimatorHolder {
public:
    CAnimationTrack();
    ~CAnimationTrack() override;

    // From another track (not itself): the common component part, and the
    // other's shared animator. A null component raises 0x80004005; other
    // kinds are ignored.
    void Assign(const CAsset* other) override;
    // Plays the keys at the time into the parent's property: nothing while
    // frozen (and not melting), without keys or without a binding. A failed
    // write is dropped; the next update tries again.
    void OnTime(int32_t contextTime, int32_t contextDelta, int32_t clockDelta) override;
    bool HasSharedBuffer() const override { return true; }
    // The shared animator, not the private copy.
    CSharedBuffer* GetSharedBuffer() override { return m_Animator.Get(); }
    // Shares the other component's animator when it is a track.
    void ShareBufferFrom(CAsset* other, const CGUID& contentId) override;
    // Rebinds to the new parent; the first parent outside client mode also
    // makes the private copy of the shared animator.
    void SetParent(CAsset* parent) override;

    // Property 47; empty when absent.
    CString GetPropertyName() const;
    // Takes effect at the next rebinding.
    void SetPropertyName(const CString& name);
    // A new accessor for the property text on the parent's memento; none
    // without a parent or when the text names nothing that can be animated.
    void Rebind();
    // The private copy when there is one, else the shared animator.
    CBezierAnimator* GetAnimator() const;
    // The handle takes ownership of the animator. Null, or an animator that
    // a track already owns (this one included), raises 0x80004005 and changes
    // nothing. Returns 0.
    int32_t SetAnimator(CBezierAnimator* animator);
    // The shared animator is replaced by a copy of its own.
    void MakeAnimatorUnique();
    // Shares the other track's animator; the private copy stays.
    void ShareAnimatorOf(const CAnimationTrack& other);
    // Moves every private key by delta (saturating at the int32 limits);
    // nothing without a private copy.
    void ShiftKeyTimes(int32_t delta);
    // Moves the private keys so that they stand the offset after their own
    // times: by the difference from the offset they stand at now, so moving
    // an asset twice does not add both offsets. Nothing without a private
    // copy (one made later starts from the shared keys, at offset 0).
    void SetKeyTimeOffset(int32_t offset);
    int32_t GetKeyTimeOffset() const { return m_KeyTimeOffset; }

    CTrackAccessor* GetAccessor() const { return m_Accessor.get(); }
    bool HasPrivateAnimator() const { return m_PrivateAnimator != nullptr; }

    void ReportMemory(CTrackedObject& record) override;

protected:
    void OnDetach(CAsset* parent) override;

private:
    // The memory report lists the animators the track uses under it.
    void TrackAnimator(CBezierAnimator* animator);
    void UntrackAnimator(CBezierAnimator* animator);
    bool IsClientMode() const;

    std::unique_ptr<CTrackAccessor> m_Accessor;
    std::unique_ptr<CBezierAnimator> m_PrivateAnimator;
    int32_t m_KeyTimeOffset = 0;
    CInstanceCounter<g_ClassInfo_CAnimationTrack, CAnimationTrack> m_Instance;
};
