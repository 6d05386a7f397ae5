/*
 * Shares one software rasteriser between bindings by counting its users under a process-wide lock.
 * A binding's start makes the rasteriser if needed, counts the binding once and runs it; its
 * destructor shuts it down, drops the use and frees the rasteriser at zero. Calls into the
 * rasteriser go through an accessor that insists on the lock.
 */
#include "render/soft/RasterizerBinding.h"

#include <atomic>

#include "foundation/errors/ZVException.h"
#include "foundation/threads/CriticalSection.h"

namespace {

struct SharedRasterizer {
    CCriticalSection lock;
    std::unique_ptr<ISoftRasterizer> rasterizer;  // guarded by the lock
    std::atomic<int32_t> useCount{0};             // written under the lock
};

// Made on first use and never destroyed, so that a binding outliving static
// destruction still finds its lock.
SharedRasterizer& Shared()
{
    static SharedRasterizer* shared = new SharedRasterizer;
    return *shared;
}

// Counts this thread's nested locks, so that Rasterizer() can check ownership without asking the
// lock itself.
thread_local int32_t t_LockDepth = 0;

}  // namespace

CRasterizerLock::CRasterizerLock()
{
    Shared().lock.Lock();
    ++t_LockDepth;
}

CRasterizerLock::~CRasterizerLock()
{
    --t_LockDepth;
    Shared().lock.Unlock();
}

bool CRasterizerLock::IsHeldByThisThread()
{
    return t_LockDepth > 0;
}

CRasterizerBinding::CRasterizerBinding(RasterizerFactory factory) : m_Factory(factory) {}

CRasterizerBinding::~CRasterizerBinding()
{
    // Shuts down while the use is still counted, so no other binding can free the rasteriser
    // between the two locked sections.
    Shutdown();
    CRasterizerLock lock;
    SharedRasterizer& shared = Shared();
    if (m_Counted && shared.useCount.load() > 0)
        shared.useCount.fetch_sub(1);
    m_Counted = false;
    if (shared.useCount.load() == 0)
        shared.rasterizer.reset();
}

void CRasterizerBinding::Start()
{
    CRasterizerLock lock;
    SharedRasterizer& shared = Shared();
    if (shared.rasterizer == nullptr) {
        if (m_Factory != nullptr)
            shared.rasterizer = m_Factory();
        // Raised before the binding is counted, so a failed start leaves nothing to undo.
        ZV_CHECK(shared.rasterizer != nullptr, kErrorRasterizerLoad, "no software rasteriser to start");
    }
    if (!m_Counted) {
        shared.useCount.fetch_add(1);
        m_Counted = true;
    }
    // A start after Shutdown() gets here with the use already counted and only starts the
    // rasteriser again.
    if (!m_Running) {
        shared.rasterizer->Startup(1);
        m_Running = true;
    }
}

void CRasterizerBinding::Shutdown()
{
    CRasterizerLock lock;
    if (m_Running && Shared().rasterizer != nullptr)
        Shared().rasterizer->Shutdown();
    m_Running = false;
}

ISoftRasterizer& CRasterizerBinding::Rasterizer() const
{
    ZV_CHECK(CRasterizerLock::IsHeldByThisThread(), kErrorGeneric, "rasteriser called without its lock");
    ZV_CHECK(m_Counted && Shared().rasterizer != nullptr, kErrorGeneric, "rasteriser called before its start");
    return *Shared().rasterizer;
}

int32_t CRasterizerBinding::GetUseCount()
{
    return Shared().useCount.load();
}

bool CRasterizerBinding::IsLoaded()
{
    CRasterizerLock lock;
    return Shared().rasterizer != nullptr;
}
