/*
 * Answers requests for shared factories and the host by numeric id, as untyped pointers that the
 * receiver must cast back to the right type. The host is kept per services object, the asset
 * action factory once for the whole process.
 */
#include "loading/InterpreterServices.h"

#include <atomic>

#include "components/asset/ComponentFactory.h"
#include "components/asset/TypesFactory.h"
#include "foundation/errors/ZVException.h"

namespace {
// Atomic, so it can be installed on one thread while another asks for it.
std::atomic<void*> g_AssetActionFactory{nullptr};
}  // namespace

void CInterpreterServices::InstallAssetActionFactory(void* factory)
{
    g_AssetActionFactory.store(factory);
}

int32_t CInterpreterServices::GetService(int32_t id, void** out)
{
    ZV_CHECK(out, kErrorGeneric, "service asked for without a place to put it");
    switch (id) {
        // Converted to the interface before it becomes untyped, so the receiver must cast back to
        // ITypesFactory.
        case kTypesFactory:
            *out = static_cast<ITypesFactory*>(&GetTypesFactory());
            break;
        case kAssetActionFactory:
            *out = g_AssetActionFactory.load();
            break;
        case kComponentFactory:
            *out = &CComponentFactory::Instance();
            break;
        case kHost:
            *out = m_Host;
            break;
        default:
            *out = nullptr;
            break;
    }
    return 0;
}

int32_t CInterpreterServices::SetService(int32_t id, void* value)
{
    if (id == kHost)
        m_Host = value;
    return 0;
}
