// The virtual assets of images and videos. Both hand their component the
// mediator's base URL (the presentation's address) before it takes its values
// and before it loads, so relative sources resolve alike for a file's own
// components and for a script's. An image loads its RemoteSource when
// activated. A video is an image that plays: it adds the media commands,
// stops and resumes with the whole presentation, keeps whether it runs
// unclocked, and its clock follows its slide.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/text/CString.h"
#include "playback/vasset/VAsset.h"

class CImage;
class CVideo;

class CImageAction : public CVAsset {
public:
    CImageAction(const CMementoPtr& memento, CPresentationData* host);
    CImageAction(const CImageAction& other);

    CVAsset* CreateCopy(bool copyChildren, bool registerCopy) override;
    // Hands the base URL to the component (loaded on first use); nothing
    // without one.
    virtual void SetBaseURL(const CString& url);
    // The component takes the mediator's base URL before the values, so a
    // relative RemoteSource of the file's own image or video resolves
    // against the presentation's address.
    void ApplyMemento() override;
    // An image loads its RemoteSource (against the mediator's base URL) when
    // activated, unless that picture is in already.
    bool CompleteActivation() override;
    bool IsActivationComplete() override;

protected:
    // For the video's constructors, which initialise the asset themselves.
    struct DerivedKind {};
    CImageAction(const CMementoPtr& memento, CPresentationData* host, DerivedKind) : CVAsset(memento, host) {}
    CImageAction(const CImageAction& other, DerivedKind) : CVAsset(other) {}

private:
    CImage* GetImage();
};

class CVideoAction : public CImageAction {
public:
    // Starts clocked.
    CVideoAction(const CMementoPtr& memento, CPresentationData* host);
    // Keeps the other's unclocked flag.
    CVideoAction(const CVideoAction& other);

    CVAsset* CreateCopy(bool copyChildren, bool registerCopy) override;
    void Initialize() override;
    std::unique_ptr<CAssetAction> MakeAction() override;
    bool FollowsSlideClock() const override { return true; }
    // Stores the flag and hands it to the video component when one is held.
    void SetUnclocked(bool unclocked) override;
    bool IsUnclocked() const { return m_Unclocked != 0; }
    // An unclocked video (or any in client mode) follows its slide's time;
    // a clocked one runs its per-frame update.
    void Sync(int32_t contextTime, int32_t contextDelta, int32_t clockDelta, bool first) override;
    // The video learns whether it runs unclocked before the values arrive.
    void ApplyMemento() override;
    // Ends by restarting the video's load.
    bool CompleteActivation() override;
    // Whether the video loaded (true without a video).
    bool IsActivationComplete() override;
    // The video stops reporting to this asset's component.
    bool OnDeactivate() override;

private:
    CVideo* GetVideo();
    bool FollowsTimeline() const;

    int32_t m_Unclocked = 0;
};
