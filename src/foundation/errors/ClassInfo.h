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

    void AddInstance() { m_LiveCount.fetch_add(1, std::memory_order_relaxed); }
    void RemoveInstance() { m_LiveCount.fetch_sub(1, std::memory_order_relaxed); }

    uint32_t GetLiveCount() const { return m_LiveCount.load(std::memory_order_relaxed); }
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

private:
    // Counts are atomic: strings and events are made on load threads too.
    std::atomic<uint32_t> m_LiveCount{0};
    char m_Name[256];
    std::atomic<int32_t> m_ObjectSize;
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
