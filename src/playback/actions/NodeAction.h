// The base of the virtual assets of positioned components (layer, group,
// model, light, camera, sound, text), with the operations that reach the
// node behind the asset.
#pragma once

#include <cstdint>

#include "playback/vasset/VAsset.h"

class CColor;
class CMatrix44;
class CNode;
class CVector3;

class CNodeAction : public CVAsset {
public:
    // Milliseconds the node's media lasts; 0 for kinds without any.
    virtual float GetDuration() const { return 0.0f; }

    // The node's world matrix of the latest walk; out untouched while no
    // node is loaded.
    void GetWorldMatrix(CMatrix44& out);
    // Shows or hides the node's subtree box (else its own-geometry box), in
    // the colour when one is given; loads the node first.
    void SetBoundsItem(bool visible, bool subtreeBox, const CColor* color);
    // The flag set, loading the node first; false when there is none.
    bool SetPivotAxesVisible(bool visible);
    // The loaded node's point under the window point (CNode::WindowToLocal);
    // out untouched while no node is loaded.
    void WindowToLocal(int32_t x, int32_t y, float depthOffset, CVector3& out);
    // The corners of the loaded node's subtree box, in the parent's space or
    // its own; nothing without a node or with either out missing.
    void GetBoundingBox(const CVector3** min, const CVector3** max, bool parentSpace);

protected:
    CNodeAction(const CMementoPtr& memento, CPresentationData* host) : CVAsset(memento, host) {}
    CNodeAction(const CNodeAction& other) = default;

private:
    // The component as a node: loaded on request, else only when already held.
    CNode* GetNode(bool load);
};
