// The base of the script objects of positioned components (layers, groups,
// models, lights, cameras, sounds, text): the transform and motion
// properties, opacity, the bounding box and the last world transform, and
// the node collections. Each vector-like property is one value object that
// shares the node's own value, so a script that changes a component of it
// moves the node itself; the box corners and the transform are views that
// read as gone once the object is unbound.
#pragma once

#include <memory>

#include "script/asset/AssetScriptObject.h"

class CNode;

class CNodeScriptObject : public ScriptAccessorLayer<CNodeScriptObject, CAssetScriptObject> {
public:
    static void BuildPropertyTable(ScriptPropertyMap& names);
    static void BuildMethodTable(ScriptMethodList& methods);
    static void BuildCollectionTable(CollectionNameMap& collections);
    static const ScriptAccessorMap<CNodeScriptObject>& LayerAccessors();

    void SetPropertyContainer(CPropertyContainer* container) override;
    void Mark(CScriptTracer& tracer) override;

    // The node component; kErrorScriptObject while unbound, 0x80004005 when
    // the component is not a node.
    CNode& GetNode() const;
    // Empties the node's lists of positioned children.
    void RemoveChildren();
    // The window point (x, y) at depth 0 in the node's local space, into the vector.
    void WindowToLocal(int32_t x, int32_t y, CBaseScriptObject* vector);

    // The node properties, reached through the accessor map.
    CBaseScriptObject* GetValueObject(int32_t tinyId);
    void SetVectorObject(CBaseScriptObject* value, int32_t tinyId);
    void SetRotationObject(CBaseScriptObject* value, int32_t tinyId);
    float GetOpacity(int32_t tinyId);
    void SetOpacity(float value, int32_t tinyId);

protected:
    CNodeScriptObject() = default;

private:
    enum EValueSlot {
        kPosition,
        kRotation,
        kScale,
        kPivot,
        kPositionVelocity,
        kRotationVelocity,
        kTransform,
        kBoxMin,
        kBoxMax,
        kSlotCount
    };
    static int32_t SlotOf(int32_t tinyId);
    // Made on the first read of its property (most components' objects are
    // never read by a script), then pointed at the node's value.
    CBaseScriptObject* MakeValueObject(int32_t slot);
    void PointValueObject(int32_t slot);

    CBaseScriptObject* m_Values[kSlotCount] = {};
    // Handed to the views of the node's transform and box; dropped when the
    // binding changes, so the views never outlive the node they show.
    std::shared_ptr<int> m_Lifetime;
};
