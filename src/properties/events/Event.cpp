/*
 * Copies events, keeps their named parameters and turns an event into text. Copy construction and
 * assignment share CopyFrom, which rebuilds the parameter map so that source and copy share no
 * storage. GetParameter is built on FindParameter, which points into the map instead of copying.
 */
#include "properties/events/Event.h"

#include "properties/events/BuiltInEvents.h"

namespace {

constexpr int32_t kBytesPerParameter = 40;

}  // namespace

CEvent::CEvent(const CEvent& other)
{
    CopyFrom(other);
}

CEvent& CEvent::operator=(const CEvent& other)
{
    // Assigning an event to itself would only rebuild equal parameters in new blocks.
    if (this != &other)
        CopyFrom(other);
    return *this;
}

void CEvent::CopyFrom(const CEvent& other)
{
    m_Id = other.m_Id;
    m_Target = other.m_Target;
    m_DeliveryFlag = other.m_DeliveryFlag;
    // Built aside and moved in last. The source is walked in key order, so the end hint is right
    // each time and spares a search.
    CEventParameters copy;
    for (const auto& [name, value] : other.m_Parameters) {
        // A new text block for the name, and a value that shares nothing.
        auto placed = copy.emplace_hint(copy.end(), CString(name.GetText(), name.GetLength()), value);
        placed->second.Unshare();
    }
    m_Parameters = std::move(copy);
}

void CEvent::SetParameter(const CString& name, const CAttribute& value)
{
    m_Parameters.insert_or_assign(name, value);
}

bool CEvent::GetParameter(const CString& name, CAttribute& out) const
{
    const CAttribute* stored = FindParameter(name);
    if (!stored)
        return false;
    out = *stored;
    return true;
}

const CAttribute* CEvent::FindParameter(const CString& name) const
{
    auto found = m_Parameters.find(name);
    return found == m_Parameters.end() ? nullptr : &found->second;
}

int32_t CEvent::GetParameterMemorySize() const
{
    // Three parameters count as 120, whatever the length of their texts.
    return kBytesPerParameter * static_cast<int32_t>(m_Parameters.size());
}

CString CEvent::ToString() const
{
    CString text = GetBuiltInEventName(m_Id);
    for (const auto& [name, value] : m_Parameters) {
        CString valueText = value.ToString();
        text += CString::Formatted(u" %S=%S ", name.GetAnsiText(), valueText.GetAnsiText());
    }
    return text;
}
