// The extension list one interpreter class shares among its live instances:
// the first instance made fills it, the last one destroyed empties it.
// Interpreters are made and destroyed on any loading thread, so the list and
// its live count sit behind one lock.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <vector>

#include "foundation/text/CString.h"

class CSharedExtensionList {
public:
    explicit CSharedExtensionList(std::initializer_list<const char16_t*> extensions);
    CSharedExtensionList(const CSharedExtensionList&) = delete;
    CSharedExtensionList& operator=(const CSharedExtensionList&) = delete;

    // An instance came to life / went away.
    void AddInstance();
    void RemoveInstance();

    int32_t GetLiveCount() const;
    // 0 while no instance lives.
    int32_t GetCount() const;
    // The entry at the index, at most capacity characters (terminated when
    // it fits); an index outside the list writes nothing.
    void CopyEntry(int32_t index, char16_t* buffer, int32_t capacity) const;

private:
    const std::vector<CString> m_Source;
    mutable std::mutex m_Lock;
    std::vector<CString> m_Entries;
    int32_t m_Live = 0;
};

// Holds one place in a list for the lifetime of its owner.
class CSharedExtensionListMember {
public:
    explicit CSharedExtensionListMember(CSharedExtensionList& list) : m_List(list) { m_List.AddInstance(); }
    ~CSharedExtensionListMember() { m_List.RemoveInstance(); }
    CSharedExtensionListMember(const CSharedExtensionListMember&) = delete;
    CSharedExtensionListMember& operator=(const CSharedExtensionListMember&) = delete;

private:
    CSharedExtensionList& m_List;
};
