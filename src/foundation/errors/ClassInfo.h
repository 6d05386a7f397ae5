// Live-instance accounting for the memory report: one static record per
// registered class, kept in a process-wide list in registration order.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

class CClassInfo {
public:
    CClassInfo(const char* className, int32_t objectSize);
    ~CClassInfo();
    CClassInfo(const CClassInfo&) = delete;
    CClassInfo& operator=(const CClassInfo&) = delete;

    void AddInstance() { Adjust(1); }
    void RemoveInstance() { Adjust(-1); }

    uint32_t GetLiveCount() const;
    const char* GetName() const { return m_Name; }
    int32_t GetObjectSize() const { return m_ObjectSize.load(std::memory_order_relaxed); }
    // Records are defined before the classes they count exist, so the size
    // arrives with the first instance.
    void NoteObjectSize(int32_t objectSize)
    {
        if (m_ObjectSize.load(std::memory_order_relaxed) != objectSize)
            m_ObjectSize.store(objectSize, std::memory_order_relaxed);
    }

    // The registered records in registration order. Records are added and
    // removed during static initialisation and destruction only.
    static const std::vector<CClassInfo*>& GetClassList();

    // Each thread counts in a table of its own: strings, values and
    // containers are made by the hundred thousand on an open, and a locked
    // update of one shared counter would wait each time for every store
    // before it. A record's count is the sum over the tables.
    static constexpr size_t kSlotCount = 128;
    struct CThreadCounts {
        std::atomic<int64_t> counts[kSlotCount] = {};
    };

private:
    friend struct CThreadCountsOwner;

    void Adjust(int64_t delta)
    {
        if (CThreadCounts* own = t_Counts; own && m_Slot < kSlotCount) {
            // Only this thread writes its table; readers sum it under a lock.
            std::atomic<int64_t>& count = own->counts[m_Slot];
            count.store(count.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
            return;
        }
        AdjustSlow(delta);
    }
    void AdjustSlow(int64_t delta);

    static inline constinit thread_local CThreadCounts* t_Counts = nullptr;
    char m_Name[256];
    std::atomic<int32_t> m_ObjectSize;
    // The record's place in every thread's table; kSlotCount when the tables
    // are full, and then every change goes to m_Settled.
    size_t m_Slot = kSlotCount;
    // Counts of threads that have ended, and changes made on a thread whose
    // table has gone (while it ends).
    std::atomic<int64_t> m_Settled{0};
};

// Counts one live instance of a registered class for as long as it exists.
// Embed as a member (copies count too):
//   CInstanceCounter<g_ClassInfo_CColor, CColor> m_Instance;
template <CClassInfo& Info, class Owner>
class CInstanceCounter {
public:
    CInstanceCounter() { Count(); }
    CInstanceCounter(const CInstanceCounter&) { Count(); }
    CInstanceCounter& operator=(const CInstanceCounter&) { return *this; }
    ~CInstanceCounter() { Info.RemoveInstance(); }

private:
    static void Count()
    {
        Info.AddInstance();
        Info.NoteObjectSize(static_cast<int32_t>(sizeof(Owner)));
    }
};

// The registered classes, in registration order. Their records are defined
// together so that the list order does not depend on link order.
// clang-format off
#define ZM_REGISTERED_CLASSES(X) \
    X(CString) \
    X(CPlayer) \
    X(CPlayerSync) \
    X(CEvent) \
    X(CPresentation) \
    X(CTypesFactory) \
    X(CPresentationManager) \
    X(CColor) \
    X(CBaseScriptObject) \
    X(CAssetScriptObject) \
    X(CVAsset) \
    X(CVector3ScriptObject) \
    X(CVector2ScriptObject) \
    X(CRotationScriptObject) \
    X(CPropertyContainer) \
    X(CBehaviorBuffer) \
    X(CBehavior) \
    X(CVector3) \
    X(CLibrary) \
    X(CAsset) \
    X(CScene) \
    X(CCamera) \
    X(CGroup) \
    X(CLayer) \
    X(CLight) \
    X(CMaterial) \
    X(CModel) \
    X(CAnimationTrack) \
    X(CBezierAnimator) \
    X(CBezierKey) \
    X(CTextureManager) \
    X(CImageBase) \
    X(CSAXParser)
// clang-format on

#define ZM_DECLARE_CLASS_INFO(name) extern CClassInfo g_ClassInfo_##name;
ZM_REGISTERED_CLASSES(ZM_DECLARE_CLASS_INFO)
#undef ZM_DECLARE_CLASS_INFO
