/*
 * Rebuilds a page's index list in two passes: the first finds the highest index after adding base,
 * which picks the width, and the second writes the moved indices into the vector of that width.
 */
#include "render/IndexList.h"

#include <algorithm>

#include "components/model/PagedVertexArray.h"

void CIndexList::Fill(int32_t count, const CVertexPage& page, int32_t base)
{
    count = std::clamp(count, 0, page.GetIndexCount());
    const int32_t copied = count / 3 * 3;
    // Sums are taken in 64 bits so that adding base cannot overflow. Index 10 with base 65530
    // gives 65540, above 65535, so the whole list goes wide.
    int64_t highest = 0;
    for (int32_t k = 0; k < copied; ++k)
        highest = std::max<int64_t>(highest, static_cast<int64_t>(page.GetIndex(k)) + base);
    const bool wide = highest > UINT16_MAX;

    // A list of another length or width starts afresh; otherwise it is
    // overwritten in place.
    if (count != m_Count || wide != m_Wide) {
        // Both vectors are emptied, so after a change of width the one no longer used holds no
        // stale indices.
        m_Narrow.clear();
        m_Narrow.shrink_to_fit();
        m_WideIndices.clear();
        m_WideIndices.shrink_to_fit();
    }
    m_Wide = wide;
    if (wide)
        m_WideIndices.resize(static_cast<size_t>(count));
    else
        m_Narrow.resize(static_cast<size_t>(count));
    for (int32_t k = 0; k < copied; ++k) {
        const int64_t index = static_cast<int64_t>(page.GetIndex(k)) + base;
        if (wide)
            m_WideIndices[static_cast<size_t>(k)] = static_cast<uint32_t>(index);
        else
            m_Narrow[static_cast<size_t>(k)] = static_cast<uint16_t>(index);
    }
    m_Count = count;
}
