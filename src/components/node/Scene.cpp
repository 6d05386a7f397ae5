/*
 * Starts both passes at the root: each finds the layer list in the child map under kTypeLayer and
 * hands its nodes to their own subtree walk. Rendering goes forward through the list, picking goes
 * backward and stops at a hit. Removal lets the base class drop the children first, then detaches
 * any layer still listed and frees the list.
 */
#include "components/node/Scene.h"

#include "components/asset/ComponentErrors.h"
#include "components/node/Node.h"
#include "components/traversal/PickRequest.h"
#include "components/traversal/RenderPass.h"
#include "foundation/values/ComponentTypes.h"
#include "properties/ids/PropertyTable.h"

CScene::CScene() : CAsset(GetComponentTypeName(kTypeScene), kTypeScene)
{
    SetAssetId(static_cast<int32_t>(static_cast<uint32_t>(GetAssetId()) | kSceneIdBit));
    // The base must be named here, since this class's own override ignores what it is told.
    CAsset::ApplyAttached(true);
    SetPickExempt(true);
}

void CScene::Assign(const CAsset* other)
{
    ZV_CHECK(other, kErrorComponent, "scene assigned from nothing");
    if (other != this && other->GetTypeCode() == kTypeScene)
        CopyFrom(*other);
}

void CScene::RemoveAllChildren(bool recursive)
{
    CAsset::RemoveAllChildren(recursive);
    ReleaseLayerList();
}

void CScene::Render(CRenderPass& pass)
{
    pass.Submit({&m_RenderItem, nullptr, 0.0f, false});
    const ChildMap& children = GetChildMap();
    const auto layers = children.find(static_cast<uint32_t>(kTypeLayer));
    if (layers == children.end())
        return;
    for (size_t i = 0; i < layers->second.size(); ++i)
        if (CNode* layer = layers->second[i]->AsNode())
            layer->RenderSubtree(pass);
}

bool CScene::Pick(CPickRequest& query)
{
    ++query.Depth;
    bool searched = false;
    const ChildMap& children = GetChildMap();
    const auto layers = children.find(static_cast<uint32_t>(kTypeLayer));
    // The index is tested before it is lowered, so three layers are tried as 2, 1, 0 and an empty
    // list is not entered. PickSubtree stands left of the ||, so an earlier true cannot skip the
    // call.
    if (layers != children.end())
        for (size_t i = layers->second.size(); i-- > 0 && !query.HasHit();)
            if (CNode* layer = layers->second[i]->AsNode())
                searched = layer->PickSubtree(query) || searched;
    --query.Depth;
    return searched;
}

const CSharedColor& CScene::GetBackgroundColor() const
{
    return GetMemento().GetSharedColor(kPropertyBackgroundColor);
}

void CScene::SetBackgroundColor(const CSharedColor& color)
{
    GetMemento().Set(kPropertyBackgroundColor, CAttribute(color));
}

void CScene::ReleaseLayerList()
{
    const auto layers = GetChildMap().find(static_cast<uint32_t>(kTypeLayer));
    if (layers == GetChildMap().end())
        return;
    // Each layer leaves as any removed child does: its parent link, its
    // memory record under the scene, its attached state and the hover
    // target go, so nothing keeps pointing between the scene and a layer
    // that may outlive it or die before it.
    const ChildList leaving = layers->second;
    // Walks the copy, because RemoveChild may change the list in the map.
    for (CAsset* layer : leaving)
        if (layer->GetParent() == this)
            RemoveChild(layer);
    // Swapping with an empty temporary gives the storage back, which clear() would keep.
    ChildList().swap(GetOrCreateChildList(static_cast<uint32_t>(kTypeLayer)));
}
