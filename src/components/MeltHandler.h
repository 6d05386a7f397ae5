// Lets a frozen component and its subtree through one scene walk. Made on
// first use by its component (CAsset::GetOrCreateMeltHandler), owned by it,
// and run at the end of the component's walk. The melt requests (script
// calls and registered events) that mark components come with the component
// events.
#pragma once

#include <cstdint>

class CAsset;

class CMeltHandler {
public:
    explicit CMeltHandler(CAsset* owner) : m_Owner(owner) {}
    CMeltHandler(const CMeltHandler&) = delete;
    CMeltHandler& operator=(const CMeltHandler&) = delete;
    virtual ~CMeltHandler() = default;

    // A component marked to melt starts melting, with every marked component
    // below it, and stays so through the next walk; otherwise its melt ends.
    void AfterTraverse();
    // Bytes held beyond the handler itself.
    int32_t GetMemoryUsage() const { return 0; }

    CAsset* GetOwner() const { return m_Owner; }

private:
    CAsset* m_Owner;
};
