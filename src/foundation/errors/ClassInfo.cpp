#include "foundation/errors/ClassInfo.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

std::vector<CClassInfo*>& ClassList()
{
    static std::vector<CClassInfo*> list;  // built on first use: safe in static init
    return list;
}

// The threads' count tables and the record behind each slot. Never
// destroyed: threads end, and counted objects go, after static destruction began.
struct CCountTables {
    std::mutex mutex;
    std::vector<CClassInfo::CThreadCounts*> tables;
    CClassInfo* slots[CClassInfo::kSlotCount] = {};
    // Slots are never reused: a table may still hold a gone record's counts.
    size_t nextSlot = 0;
};

CCountTables& Tables()
{
    static CCountTables* tables = new CCountTables();
    return *tables;
}

// Set once the thread's table has gone: later changes settle directly.
thread_local bool t_CountsGone = false;

}  // namespace

// Owns the calling thread's table; when the thread ends, its counts settle
// into the records.
struct CThreadCountsOwner {
    ~CThreadCountsOwner()
    {
        CClassInfo::CThreadCounts* own = CClassInfo::t_Counts;
        CClassInfo::t_Counts = nullptr;
        t_CountsGone = true;
        if (!own)
            return;
        CCountTables& tables = Tables();
        {
            std::lock_guard lock(tables.mutex);
            for (size_t slot = 0; slot < CClassInfo::kSlotCount; ++slot) {
                const int64_t count = own->counts[slot].load(std::memory_order_relaxed);
                if (count != 0 && tables.slots[slot])
                    tables.slots[slot]->m_Settled.fetch_add(count, std::memory_order_relaxed);
            }
            std::erase(tables.tables, own);
        }
        delete own;
    }
};

CClassInfo::CClassInfo(const char* className, int32_t objectSize) : m_ObjectSize(objectSize)
{
    std::strncpy(m_Name, className ? className : "", sizeof(m_Name) - 1);
    m_Name[sizeof(m_Name) - 1] = '\0';
    ClassList().push_back(this);
    CCountTables& tables = Tables();
    std::lock_guard lock(tables.mutex);
    if (tables.nextSlot < kSlotCount) {
        m_Slot = tables.nextSlot++;
        tables.slots[m_Slot] = this;
    }
}

CClassInfo::~CClassInfo()
{
    auto& list = ClassList();
    auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end())
        list.erase(it);
    if (m_Slot < kSlotCount) {
        CCountTables& tables = Tables();
        std::lock_guard lock(tables.mutex);
        tables.slots[m_Slot] = nullptr;
    }
}

uint32_t CClassInfo::GetLiveCount() const
{
    if (m_Slot >= kSlotCount)
        return static_cast<uint32_t>(m_Settled.load(std::memory_order_relaxed));
    // Under the lock, so that a table settling into the record counts once.
    CCountTables& tables = Tables();
    std::lock_guard lock(tables.mutex);
    int64_t total = m_Settled.load(std::memory_order_relaxed);
    for (const CThreadCounts* table : tables.tables)
        total += table->counts[m_Slot].load(std::memory_order_relaxed);
    return static_cast<uint32_t>(total);
}

void CClassInfo::AdjustSlow(int64_t delta)
{
    if (m_Slot < kSlotCount && !t_Counts && !t_CountsGone) {
        thread_local CThreadCountsOwner owner;
        auto* own = new CThreadCounts();
        CCountTables& tables = Tables();
        {
            std::lock_guard lock(tables.mutex);
            tables.tables.push_back(own);
        }
        t_Counts = own;
        Adjust(delta);
        return;
    }
    m_Settled.fetch_add(delta, std::memory_order_relaxed);
}

const std::vector<CClassInfo*>& CClassInfo::GetClassList()
{
    return ClassList();
}

// All records in one translation unit, so their order is the order written.
#define ZM_DEFINE_CLASS_INFO(name) CClassInfo g_ClassInfo_##name(#name, 0);
ZM_REGISTERED_CLASSES(ZM_DEFINE_CLASS_INFO)
#undef ZM_DEFINE_CLASS_INFO
