// One model page's triangles as a renderer draws them: the page's indices,
// each moved by a base vertex so that they point into a vertex buffer shared
// with other pages. Kept 16 bits wide when every index fits, else 32.
#pragma once

#include <cstdint>
#include <vector>

class CVertexPage;

class CIndexList {
public:
    // Copies count / 3 whole triangles of the page's index list (count is cut
    // to the list's length), adding base to every index.
    void Fill(int32_t count, const CVertexPage& page, int32_t base);

    int32_t GetCount() const { return m_Count; }
    bool IsWide() const { return m_Wide; }
    // The indices when narrow (GetWideData otherwise).
    const uint16_t* GetData() const { return m_Narrow.data(); }
    const uint32_t* GetWideData() const { return m_WideIndices.data(); }

private:
    int32_t m_Count = 0;
    bool m_Wide = false;
    std::vector<uint16_t> m_Narrow;
    std::vector<uint32_t> m_WideIndices;
};
