#include "foundation/objects/TrackedObject.h"

#include <algorithm>
#include <atomic>

namespace {

// Ids are never reused. The counter is atomic because load threads build
// buffers and components of their own while the control thread builds others.
std::atomic<int32_t> g_LastTrackedId{0};

}  // namespace

CTrackedObject::CTrackedObject(const char* typeName, int32_t size, ITrackedObject* self)
    : m_Id(g_LastTrackedId.fetch_add(1, std::memory_order_relaxed) + 1),
      m_Size(size),
      m_TypeName(typeName ? typeName : ""),
      m_Self(self)
{
}

CTrackedObject::~CTrackedObject()
{
    Release();
}

void CTrackedObject::Release()
{
    if (m_Released)
        return;
    m_Released = true;
    if (m_Self && m_Parent)
        m_Parent->RemoveChild(m_Self);
    else if (m_Self)
        m_Listeners.ForEach(&ITrackedObjectListener::OnChildRemoved, m_Self);
    m_Parent = nullptr;

    std::vector<ITrackedObject*> children;
    children.swap(m_Children);
    m_Listed.clear();
    for (ITrackedObject* child : children)
        child->SetParent(nullptr);

    m_Members.clear();
    m_MemberTotal = 0;
    m_InfoProvider.Reset();
    m_NameProvider.Reset();
}

void CTrackedObject::AddMemberSize(const char* memberName, int32_t byteCount)
{
    m_Members.push_back({memberName ? memberName : "", byteCount});
    m_MemberTotal += byteCount;
}

void CTrackedObject::SetInfoProvider(ITrackedInfoProvider* provider)
{
    m_InfoProvider.Reset(provider);
}

void CTrackedObject::SetNameProvider(ITrackedNameProvider* provider)
{
    m_NameProvider.Reset(provider);
}

const char* CTrackedObject::GetName()
{
    CString name;
    if (m_NameProvider)
        m_NameProvider->WriteName(name);
    m_Name = name;
    return m_Name.GetNarrowText();
}

ITrackedObject* CTrackedObject::FindById(int32_t id) const
{
    for (ITrackedObject* child : m_Children) {
        if (child->GetId() == id)
            return child;
        if (ITrackedObject* found = child->FindById(id))
            return found;
    }
    return nullptr;
}

void CTrackedObject::AddChild(ITrackedObject* child)
{
    if (!child)
        return;
    m_Children.push_back(child);
    ++m_Listed[child];
    child->SetParent(m_Self);
    m_Listeners.ForEach(&ITrackedObjectListener::OnChildAdded, child);
}

// Only a listed child is removed, and it keeps this parent while it is still
// listed here (it was added twice): its own destruction then takes out the
// remaining entry, and a record never loses a parent it really has. Looked
// for from the end, and counted apart, so that a record of tens of thousands
// of children, emptied last added first, finds each at once.
void CTrackedObject::RemoveChild(ITrackedObject* child)
{
    if (!child || !IsChild(child))
        return;
    m_Listeners.ForEach(&ITrackedObjectListener::OnChildRemoved, child);
    const auto found = std::find(m_Children.rbegin(), m_Children.rend(), child);
    if (found == m_Children.rend())
        return;
    m_Children.erase(std::next(found).base());
    const auto listed = m_Listed.find(child);
    if (listed != m_Listed.end() && --listed->second > 0)
        return;
    if (listed != m_Listed.end())
        m_Listed.erase(listed);
    child->SetParent(nullptr);
}

int32_t CTrackedObject::GetOwnSize()
{
    RebuildMembers();
    return m_Size + m_MemberTotal;
}

int32_t CTrackedObject::GetTotalSize()
{
    int32_t total = GetOwnSize();
    for (size_t i = 0; i < m_Children.size(); ++i)
        total += m_Children[i]->GetTotalSize();
    return total;
}

void CTrackedObject::RebuildMembers()
{
    m_Members.clear();
    m_MemberTotal = 0;
    if (m_InfoProvider)
        m_InfoProvider->ReportMembers(*this);
}

bool CTrackedObject::IsChild(const ITrackedObject* child) const
{
    return m_Listed.contains(child);
}
