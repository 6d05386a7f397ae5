// The wrapper base of positioned components: adds the transform and the
// clickable flag to the common wrapper operations.
#pragma once

#include "components/wrappers/PropertyAccessorBase.h"
#include "foundation/math/Rotation.h"
#include "foundation/math/Vector3.h"

class CNode;

class CComponentPropertyAccessor : public CPropertyAccessorBase {
public:
    explicit CComponentPropertyAccessor(CNode* node);
    ~CComponentPropertyAccessor() override { m_Node = nullptr; }

    // Copies of the node's values.
    virtual CVector3 GetPosition();
    virtual CRotation GetRotation();
    virtual CVector3 GetScale();
    virtual CVector3 GetPivot();
    // The node gets a shared value of its own holding a copy of the argument.
    virtual void SetPosition(const CVector3& position);
    virtual void SetRotation(const CRotation& rotation);
    virtual void SetScale(const CVector3& scale);
    virtual void SetPivot(const CVector3& pivot);
    virtual bool GetClickable();
    virtual void SetClickable(bool clickable);

    CNode* GetNode() const { return m_Node; }

private:
    CNode* RequireNode() const;

    CNode* m_Node;
};
