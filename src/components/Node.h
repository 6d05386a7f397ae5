// The base of positioned components: the transform (position, rotation,
// scale and pivot, held as shared values) and the clickable flag, all kept
// in the component's memento.
#pragma once

#include "components/Asset.h"
#include "properties/attributes/Attribute.h"

class CNode : public CAsset {
public:
    using CAsset::CAsset;

    // The getters hand out the node's shared value; the setters keep the
    // given shared value itself (later writes through it reach the node).
    const CSharedVector3& GetPosition() const;
    void SetPosition(const CSharedVector3& position);
    const CSharedRotation& GetRotation() const;
    void SetRotation(const CSharedRotation& rotation);
    const CSharedVector3& GetScale() const;
    void SetScale(const CSharedVector3& scale);
    const CSharedVector3& GetPivot() const;
    void SetPivot(const CSharedVector3& pivot);

    // The address of the stored flag, valid until the flag is written.
    const bool* GetClickable() const;
    void SetClickable(bool clickable);
};
