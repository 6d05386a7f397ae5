// The root of a presentation's component tree: its children are the layers
// (and what the attach rules allow under a scene). It carries the background
// colour, the lock the player holds around each frame, the start of the
// render pass and the top of the pick pass.
//
// A scene is always attached and only passes the flag on to its children;
// its asset id has bit 0x80000000 set, so it never equals a component's; its
// own mouse listeners do not make the tree pick enabled.
#pragma once

#include "components/asset/Asset.h"
#include "components/traversal/RenderObject.h"
#include "foundation/errors/ClassInfo.h"
#include "foundation/threads/CriticalSection.h"
#include "properties/attributes/Attribute.h"

struct CPickRequest;
struct CRenderPass;
class CScene;

using CSceneRenderItem = CComponentRenderItem<CScene, kRenderTagScene>;

class CScene : public CAsset {
public:
    static constexpr uint32_t kSceneIdBit = 0x80000000u;

    CScene();

    // From another scene only: the base state. Null raises 0x800455F0.
    void Assign(const CAsset* other) override;
    IRenderObject* GetRenderItem() override { return &m_RenderItem; }
    // Every child removed, then the layer list's storage freed.
    void RemoveAllChildren(bool recursive) override;

    // Submits the scene's item, then renders each layer, first to last (the
    // last lies on top).
    void Render(CRenderPass& pass);
    // Tries the layers from the last (the top) down while nothing has been
    // hit; whether any layer was searched. A query already holding a hit
    // tries none.
    bool Pick(CPickRequest& query);

    // The colour the frame is cleared with.
    const CSharedColor& GetBackgroundColor() const;
    void SetBackgroundColor(const CSharedColor& color);

    // Detaches every layer as RemoveChild does, without destroying it, then
    // frees the layer list's storage.
    void ReleaseLayerList();

    // The lock the player holds around each frame's update and rendering.
    void Lock() { m_Lock.Lock(); }
    void Unlock() { m_Lock.Unlock(); }
    CCriticalSection& GetLock() { return m_Lock; }

    // The player's scene option; the scene only keeps it.
    void SetSceneOption(bool option) { m_SceneOption = option; }
    bool GetSceneOption() const { return m_SceneOption; }

protected:
    // Stays attached whatever it is told.
    void ApplyAttached(bool /*attached*/) override {}

private:
    CSceneRenderItem m_RenderItem{*this};
    CCriticalSection m_Lock;
    bool m_SceneOption = false;
    CInstanceCounter<g_ClassInfo_CScene, CScene> m_Instance;
};
