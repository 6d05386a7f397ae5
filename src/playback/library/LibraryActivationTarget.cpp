/*
 * Passes the asset activator's calls on to the presentation's library, whose checks and errors
 * therefore apply unchanged. Only setting a source's buffer id takes work here: the source is
 * looked up first, and an unknown id raises.
 */
#include "playback/library/LibraryActivationTarget.h"

#include "components/asset/Asset.h"
#include "playback/library/Library.h"
#include "playback/vasset/VAsset.h"

bool CLibraryActivationTarget::AddSourceAssetFromMemento(const CGUID& id, const CGUID& bufferId,
                                                         const CMementoPtr& memento)
{
    return m_Library.AddSourceAssetFromMemento(id, bufferId, memento);
}

void CLibraryActivationTarget::LinkSourceAssets(const CGUID& parentId, const CGUID& childId)
{
    m_Library.LinkSourceAssets(parentId, childId);
}

CGUID CLibraryActivationTarget::GetSourceBufferId(const CGUID& id)
{
    return m_Library.GetSourceBufferId(id);
}

void CLibraryActivationTarget::SetSourceBufferId(const CGUID& id, const CGUID& bufferId)
{
    CVAsset* source = m_Library.FindById(id);
    ZV_CHECK(source != nullptr, kErrorLibraryNotFound, "a definition not found");
    // Nothing is cached or released by this step. For a source not yet loaded, a component must be
    // cached under a non-null id before LoadRealAsset runs, or that load raises.
    source->CopyLibrarySourceId(bufferId);
}

bool CLibraryActivationTarget::CacheBuffer(const ZVSharedPtr<CAsset>& component, const CGUID& bufferId,
                                           bool deduplicate)
{
    return m_Library.CacheBuffer(component, bufferId, deduplicate);
}

ZVSharedPtr<CAsset> CLibraryActivationTarget::FindBufferByContentId(const CGUID& contentId)
{
    return m_Library.FindBufferByContentId(contentId);
}
