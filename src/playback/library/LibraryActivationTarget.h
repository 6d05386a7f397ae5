// The presentation's library as the asset activator reaches it.
#pragma once

#include "loading/ActivationTargets.h"

// Declaring the class is enough for a reference; the .cpp includes the full definition.
class CLibrary;

// Adapter that lets the activator work through the IActivationLibrary interface. It has no state
// beyond the reference to its library.
class CLibraryActivationTarget : public IActivationLibrary {
public:
    explicit CLibraryActivationTarget(CLibrary& library) : m_Library(library) {}

    bool AddSourceAssetFromMemento(const CGUID& id, const CGUID& bufferId, const CMementoPtr& memento) override;
    void LinkSourceAssets(const CGUID& parentId, const CGUID& childId) override;
    CGUID GetSourceBufferId(const CGUID& id) override;
    void SetSourceBufferId(const CGUID& id, const CGUID& bufferId) override;
    bool CacheBuffer(const ZVSharedPtr<CAsset>& component, const CGUID& bufferId, bool deduplicate) override;
    ZVSharedPtr<CAsset> FindBufferByContentId(const CGUID& contentId) override;

private:
    // Not owned: the library must outlive this object.
    CLibrary& m_Library;
};
