// The software rasteriser as the software render contexts share it.
//
// The process has one rasteriser and one re-entrant lock. Each context owns a
// binding: its start makes the rasteriser when none exists and counts the
// context as a user; the last user's binding frees the rasteriser again.
// Every call into the rasteriser is made with the lock held (CRasterizerLock),
// so that the frames of several contexts on their own threads never overlap.
#pragma once

#include <cstdint>
#include <memory>

#include "render/soft/SoftRasterizer.h"

constexpr uint32_t kErrorRasterizerLoad = 0x80043B2Au;          // no rasteriser could be made
constexpr uint32_t kErrorRasterizerEntryMissing = 0x80043B2Bu;  // not raised by a linked-in rasteriser
constexpr uint32_t kErrorRasterizerBind = 0x80043B2Cu;          // not raised by a linked-in rasteriser

// Makes the process's rasteriser (CreateRasterCore of the platform layer).
using RasterizerFactory = std::unique_ptr<ISoftRasterizer> (*)();

// Holds the process-wide rasteriser lock for its scope; the owning thread may
// take it again.
class CRasterizerLock {
public:
    CRasterizerLock();
    ~CRasterizerLock();
    CRasterizerLock(const CRasterizerLock&) = delete;
    CRasterizerLock& operator=(const CRasterizerLock&) = delete;

    static bool IsHeldByThisThread();
};

class CRasterizerBinding {
public:
    // A null factory can still start while another binding's rasteriser lives.
    explicit CRasterizerBinding(RasterizerFactory factory);
    // Shuts down what this binding started; gives up its use only when it
    // was counted, and frees the rasteriser when no user is left.
    ~CRasterizerBinding();
    CRasterizerBinding(const CRasterizerBinding&) = delete;
    CRasterizerBinding& operator=(const CRasterizerBinding&) = delete;

    // Makes the rasteriser when none exists (kErrorRasterizerLoad when it
    // cannot be made), counts this binding as a user once and starts it.
    void Start();
    // Shuts the rasteriser down once for this binding's start; the use stays
    // counted until the destructor.
    void Shutdown();
    bool IsStarted() const { return m_Counted; }

    // The rasteriser, for a thread holding the lock on a counted binding;
    // anything else raises kErrorGeneric.
    ISoftRasterizer& Rasterizer() const;

    static int32_t GetUseCount();
    static bool IsLoaded();

private:
    RasterizerFactory m_Factory;
    bool m_Counted = false;  // this binding raised the use count
    bool m_Running = false;  // started and not yet shut down
};
