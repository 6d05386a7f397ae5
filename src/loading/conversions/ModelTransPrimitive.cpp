// Kept apart from the node conversions: the primitive classes and the
// canonical node name their kinds alike.
#include "components/model/PrimitiveModels.h"
#include "foundation/errors/ZVException.h"
#include "loading/conversions/ModelTrans.h"

std::unique_ptr<CModel> CModelTrans::NewPrimitive(int32_t kind)
{
    switch (kind) {
        case kSourceSphere:
            return std::make_unique<CSphereModel>();
        case kSourceBox:
            return std::make_unique<CBoxModel>();
        case kSourcePlane:
            return std::make_unique<CPlaneModel>();
        case kSourceCylinder:
            return std::make_unique<CCylinderModel>();
        case kSourceCone:
            return std::make_unique<CConeModel>();
        case kSourcePrimitive | 0x40:
            ZV_THROW(kErrorGeneric, "a primitive kind without a generator");
        default:
            ZV_THROW(kErrorGeneric, "an unknown primitive kind");
    }
}
