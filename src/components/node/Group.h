// A positioned component that draws nothing itself and carries a transform,
// an opacity and a distance fade for everything below it. With DistanceFade
// set, its subtree fades out between DistanceFadeNear and DistanceFadeFar
// (camera-space depths); a nested group's fade replaces it below that group.
#pragma once

#include "components/node/Node.h"
#include "foundation/errors/ClassInfo.h"

class CGroup : public CNode {
public:
    CGroup();

    // From another group only: the base and node state. Null raises 0x800455F0.
    void Assign(const CAsset* other) override;
    // With DistanceFade set, pushes its fade for the subtree; the group itself
    // keeps the fade around it.
    bool PreTraverse(CUpdateMessenger& context) override;
    // Pops exactly what PreTraverse pushed, whatever DistanceFade became since.
    void PostTraverse(CUpdateMessenger& context) override;

    // ---- Properties

    // Percent.
    const float& GetOpacity() const override;
    void SetOpacity(float opacity) override;
    bool GetDistanceFade() const;
    void SetDistanceFade(bool enabled);
    float GetDistanceFadeNear() const;
    void SetDistanceFadeNear(float depth);
    float GetDistanceFadeFar() const;
    void SetDistanceFadeFar(float depth);

private:
    bool m_FadePushed = false;
    CInstanceCounter<g_ClassInfo_CGroup, CGroup> m_Instance;
};
