// The buffer conversions make their components through the component
// factory, so that each kind has one way of being made.
#pragma once

#include <memory>

#include "components/asset/ComponentFactory.h"
#include "foundation/errors/ZVException.h"

// A component that cannot be made fails the whole conversion.
constexpr uint32_t kErrorConversion = 0xFFFFFFFFu;

// A new component of the kind, initialised with the host.
template <class Kind>
std::unique_ptr<Kind> CreateConvertedComponent(IActivationHost* host, int32_t typeCode)
{
    CAsset* made = nullptr;
    try {
        CComponentFactory::Instance().CreateComponent(host, typeCode, &made);
    } catch (const CZVExceptionClass&) {
        made = nullptr;
    }
    std::unique_ptr<CAsset> owned(made);
    auto* component = dynamic_cast<Kind*>(owned.get());
    ZV_CHECK(component, kErrorConversion, "the converted component could not be made");
    owned.release();
    return std::unique_ptr<Kind>(component);
}
