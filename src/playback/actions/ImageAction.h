// The virtual assets of images and videos. A video is an image that plays:
// it adds the media commands, stops and resumes with the whole presentation,
// keeps whether it runs unclocked, and its clock follows its slide.
#pragma once

#include <cstdint>

#include "foundation/text/CString.h"
#include "playback/vasset/VAsset.h"

class CImageAction : public CVAsset {
public:
    CImageAction(const CMementoPtr& memento, CPresentationData* host);
    CImageAction(const CImageAction& other);

    CVAsset* CreateCopy(bool copyChildren, bool registerCopy) override;
    // Hands the base URL to the component (loaded on first use); nothing
    // without one.
    virtual void SetBaseURL(const CString& url);

protected:
    // For the video's constructors, which initialise the asset themselves.
    struct DerivedKind {};
    CImageAction(const CMementoPtr& memento, CPresentationData* host, DerivedKind) : CVAsset(memento, host) {}
    CImageAction(const CImageAction& other, DerivedKind) : CVAsset(other) {}
};

class CVideoAction : public CImageAction {
public:
    // Starts clocked.
    CVideoAction(const CMementoPtr& memento, CPresentationData* host);
    // Keeps the other's unclocked flag.
    CVideoAction(const CVideoAction& other);

    CVAsset* CreateCopy(bool copyChildren, bool registerCopy) override;
    void Initialize() override;
    void CreateActionHandler() override;
    bool FollowsSlideClock() const override { return true; }
    // Stores the flag and hands it to the video component when one is held.
    void SetUnclocked(bool unclocked) override;
    bool IsUnclocked() const { return m_Unclocked != 0; }

private:
    int32_t m_Unclocked = 0;
};
