/*
 * Keeps a component's name and properties in a memento behind a shared handle, while type code,
 * host, base URL and attached flag are plain members.
 */
#include "components/Asset.h"

#include "properties/ids/PropertyTable.h"

CAsset::CAsset(const CString& name, int32_t typeCode) : m_TypeCode(typeCode), m_Memento(CMemento::Create(typeCode))
{
    m_Memento->SetString(kPropertyAssetName, name);
}

// The attached flag is not copied, so a copy starts detached.
CAsset::CAsset(const CAsset& other)
    : m_TypeCode(other.m_TypeCode),
      m_Memento(other.m_Memento->CloneMemento()),
      m_Host(other.m_Host),
      m_BaseURL(other.m_BaseURL)
{
}

const CString& CAsset::GetName() const
{
    return m_Memento->GetString(kPropertyAssetName);
}

void CAsset::SetName(const CString& name)
{
    m_Memento->SetString(kPropertyAssetName, name);
}

void CAsset::ShareMemento(const CMementoPtr& memento)
{
    if (memento)
        m_Memento = memento;
}

void CAsset::SetAttached(bool attached)
{
    if (attached == m_Attached)
        return;
    m_Attached = attached;
    // Called after the flag is stored, so the hook sees the new state.
    OnAttachedChanged(attached);
}
