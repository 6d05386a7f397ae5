/*
 * Carries a component from construction to destruction: its id and tracking record, the binding to
 * a host and a memento, the properties, the frozen state and the reports. Initialize supplies the
 * memento that the property setters need; until then the getters answer from defaults. Parent and
 * children refer to each other by plain pointers, so the destructor has to undo every link and
 * registration, in a fixed order.
 */
#include "components/asset/Asset.h"

#include <atomic>

#include "components/asset/ComponentErrors.h"
#include "components/traversal/MeltHandler.h"
#include "foundation/errors/Log.h"
#include "foundation/net/OriginPolicy.h"
#include "foundation/objects/TrackedCallbacks.h"
#include "foundation/values/ComponentTypes.h"
#include "properties/commands/ActivationHost.h"
#include "properties/events/EventController.h"
#include "properties/ids/PropertyTable.h"

namespace {

// Players make components on several control threads at once.
std::atomic<int32_t> g_NextAssetId{1};

// The property defaults of a component that has no memento yet.
const CString& DefaultName()
{
    // GetName returns a reference, so the default must outlive the call. A static local is
    // initialised once even when several control threads arrive together.
    static const CString empty;
    return empty;
}
// Named constants rather than literals: the getters return references, and a literal would leave
// them referring to a dead temporary.
constexpr bool kDefaultActive = true;
constexpr int32_t kDefaultPriority = 0;

// The report is HTML: a name from a file must not add markup to it.
CString EscapedForHtml(const CString& text)
{
    // Builds a second string in one pass, so the ampersand of an entity just written is not
    // escaped again.
    CString escaped;
    for (int32_t i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text.GetText()[i];
        switch (c) {
            case u'<':
                escaped.Append(u"&lt;");
                break;
            case u'>':
                escaped.Append(u"&gt;");
                break;
            case u'&':
                escaped.Append(u"&amp;");
                break;
            case u'\'':
                escaped.Append(u"&#39;");
                break;
            case u'"':
                escaped.Append(u"&quot;");
                break;
            default:
                escaped.AppendWideChar(c);
        }
    }
    return escaped;
}

}  // namespace

// fetch_add returns the value before the addition, so the first component gets 1. Relaxed order is
// enough because only the uniqueness of the number matters. The tracked size is that of the base
// class alone.
CAsset::CAsset(const CString& typeName, int32_t typeCode)
    : m_AssetId(g_NextAssetId.fetch_add(1, std::memory_order_relaxed)),
      m_Type(typeName),
      m_TypeCode(typeCode),
      m_Tracking(typeCode, static_cast<int32_t>(sizeof(CAsset)))
{
    CTrackedObject& record = m_Tracking.GetTrackedObject();
    // Both providers hold a plain pointer to this component, which is why the destructor releases
    // the record.
    record.SetInfoProvider(new CMemberCallback<CAsset>(this, &CAsset::ReportMemory));
    record.SetNameProvider(new CNameCallback<CAsset>(this, &CAsset::WriteHtmlReport));
}

CAsset::~CAsset()
{
    // The hover tracker keeps components from frame to frame.
    if (m_Host)
        m_Host->ForgetHoverTarget(this);
    Unlink();
    // The providers call into this component, which is going.
    m_Tracking.GetTrackedObject().Release();
    // No list may report to this component any more; then the registrations
    // made for its events go, the melt handler's first.
    m_EventSourceManager.Release(true);
    m_MeltHandler.reset();
    // Without an event target id nothing was registered under this component's name, so there is
    // no target to remove.
    if (m_EventRegistry && !m_EventTargetId.IsNull())
        m_EventRegistry->RemoveTarget(m_EventTargetId);
}

void CAsset::Unlink()
{
    // The parent's side goes first, while its list still holds this component.
    if (CAsset* parent = m_Parent) {
        // The parent's own removal runs (kinds keep more than the list), but a
        // destructor lets nothing escape, and no entry may stay behind.
        try {
            parent->RemoveChild(this);
        } catch (...) {
        }
        // Runs whether or not RemoveChild succeeded; after a success there is nothing left to
        // erase. Using find avoids creating an empty list for a kind the parent lacks.
        const auto list = parent->m_AssetMap.find(ChildKindOf(static_cast<uint32_t>(m_TypeCode)));
        if (list != parent->m_AssetMap.end())
            std::erase(list->second, this);
        m_Parent = nullptr;
    }
    // A child listed here whose parent pointer already names another component keeps that parent.
    for (auto& [kind, children] : m_AssetMap)
        for (CAsset* child : children)
            if (child->m_Parent == this)
                child->SetParent(nullptr);
    m_AssetMap.clear();
}

void CAsset::Initialize(IActivationHost* host)
{
    // Checked before anything is stored, so a null host leaves the component as it was.
    ZV_CHECK(host, kErrorComponent, "component initialised without a host");
    m_Host = host;
    m_EventRegistry = host->GetEventRegistry();
    m_EventSourceManager.SetRegistry(m_EventRegistry);
    // Held in a local until it has passed the check, so a failure does not replace the memento the
    // component has. Host and registry are already set by then.
    CMementoPtr memento = CMemento::Create(m_TypeCode);
    ZV_CHECK(!memento.IsEmpty(), kErrorComponent, "no memento for the component");
    m_Memento = memento;
    // Must follow the assignment of m_Memento, since SetName writes through GetMemento.
    SetName(CString::Formatted(u"%s%ld", m_Type, m_AssetId));
}

// ---------------------------------------------------------------------------
// Memento and properties

void CAsset::CopyMementoTo(CMemento* target) const
{
    if (m_Memento && target)
        target->Assign(*m_Memento);
}

void CAsset::SetMementoFrom(const CMemento* source)
{
    if (!m_Memento || !source)
        return;
    // Copies into the memento already held, so other components sharing it see the new values too.
    // ShareMemento instead swaps the handle and leaves the changed flag alone.
    m_Memento->Assign(*source);
    m_MementoChanged = true;
}

void CAsset::ShareMemento(const CMementoPtr& memento)
{
    if (memento.Get() != m_Memento.Get())
        m_Memento = memento;
}

CMemento& CAsset::GetMemento() const
{
    // The setters go through this check, so writing before Initialize raises, while the getters
    // test the handle themselves and fall back.
    ZV_CHECK(m_Memento, kErrorComponent, "component without properties");
    return *m_Memento;
}

const CString& CAsset::GetName() const
{
    return m_Memento ? m_Memento->GetString(kPropertyAssetName) : DefaultName();
}

void CAsset::SetName(const CString& name)
{
    GetMemento().SetString(kPropertyAssetName, name);
}

const bool& CAsset::GetActive() const
{
    return m_Memento ? m_Memento->GetBool(kPropertyActive) : kDefaultActive;
}

void CAsset::SetActive(bool active)
{
    GetMemento().SetBool(kPropertyActive, active);
}

const int32_t& CAsset::GetPriority() const
{
    return m_Memento ? m_Memento->GetLong(kPropertyAssetPriority) : kDefaultPriority;
}

void CAsset::SetPriority(int32_t priority)
{
    GetMemento().SetLong(kPropertyAssetPriority, priority);
}

// ---------------------------------------------------------------------------
// Virtual asset and events

void CAsset::SetVirtualAsset(CVAsset* asset, const CGUID& id)
{
    m_VirtualAsset = asset;
    // A null asset forces the null id whatever was passed, so the pair cannot disagree.
    m_VirtualAssetId = asset ? id : CGUID();
}

void CAsset::SetEventTargetId(const CGUID& id)
{
    // The destructor removes the registry target by this id, so it must stay the one the sources
    // were registered under. Passing a null id first leaves the place open for a later one.
    if (!m_EventTargetId.IsNull())
        return;
    m_EventTargetId = id;
    m_EventSourceManager.SetTargetId(id);
}

// ---------------------------------------------------------------------------
// Freezing and melting

void CAsset::SetFrozen(bool frozen)
{
    if (frozen == m_Frozen)
        return;
    // Thawing has to start at the topmost frozen component; from there it reaches this one.
    if (!frozen && m_Parent && m_Parent->m_Frozen)
        return;
    // A descendant that already has the value keeps its own subtree as it is.
    std::vector<CAsset*> pending{this};
    // For example, freezing A with the children B, already frozen, and C sets A and C and never
    // looks below B.
    while (!pending.empty()) {
        CAsset* component = pending.back();
        pending.pop_back();
        if (component->m_Frozen == frozen)
            continue;
        component->m_Frozen = frozen;
        // Reverse insertion puts the first child of a list on top of the stack, so siblings of one
        // kind are handled in list order, though the last kind comes first.
        for (const auto& [kind, children] : component->m_AssetMap)
            pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

CMeltHandler& CAsset::GetOrCreateMeltHandler()
{
    // Made on first demand, so components that never melt carry only a null pointer.
    if (!m_MeltHandler)
        m_MeltHandler = std::make_unique<CMeltHandler>(this);
    return *m_MeltHandler;
}

CMeltHandler& CAsset::GetMeltHandler() const
{
    ZV_CHECK(m_MeltHandler, kErrorComponent, "component without melt handler");
    return *m_MeltHandler;
}

bool CAsset::IsEventSuppressed(int32_t eventId) const
{
    return m_MeltHandler && m_MeltHandler->IsEventSuppressed(eventId);
}

// ---------------------------------------------------------------------------
// Reports

void CAsset::WriteHtmlReport(CString& text)
{
    text.Append(u"\r\n<div class='name'>");
    text.Append(u"Asset Name: ");
    // Works before Initialize as well, when the name is the empty default.
    text += EscapedForHtml(GetName());
    text.Append(u"</div>");
}

void CAsset::ReportMemory(CTrackedObject& record)
{
    int32_t children = 0;
    // Sizes are estimates from fixed factors. Two kinds with five children in all give 8 * 2 + 4 *
    // 5 = 36, and a kind whose list is empty still adds its 8.
    for (const auto& [kind, list] : m_AssetMap)
        children += static_cast<int32_t>(list.size());
    record.AddMemberSize("m_Type", 4 * m_Type.GetLength());
    record.AddMemberSize("m_AssetMap", 8 * GetChildKindCount() + 4 * children);
    record.AddMemberSize("m_Memento", GetMemento().GetMemoryUsage() + 24);
    record.AddMemberSize("m_BaseURL", 4 * m_BaseURL.GetLength());
    record.AddMemberSize("m_EventSourceManager", 8 * m_EventSourceManager.GetRegistrationCount());
    if (m_MeltHandler)
        record.AddMemberSize("m_MeltHandler", m_MeltHandler->GetMemoryUsage() + 76);
}

bool CAsset::MayReadSource(const CString& url) const
{
    // The local shared pointer keeps the policy alive for the whole check. The address is parsed
    // only when there is a policy to ask.
    std::shared_ptr<COriginPolicy> policy = m_Host ? m_Host->GetOriginPolicy() : nullptr;
    if (!policy || policy->AllowsMediaRead(CURL(url)))
        return true;
    ZV_LOG(LOG_ALWAYS, u"COMPONENT: the presentation may not read \"%s\"", url.GetText());
    return false;
}
