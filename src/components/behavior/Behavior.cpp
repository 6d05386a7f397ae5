/*
 * Connects a script component to the buffer that holds its script, name, type, version and
 * published functions and events. The script, version, function and event methods pass straight
 * through to that buffer, so a write through one behaviour is seen by the others that share it.
 * Parameters travel separately, through the mementos. Assign and ShareBufferFrom make two
 * behaviours share a buffer, the copy constructor gives the new one its own, and SwapBuffer
 * exchanges them.
 */
#include "components/behavior/Behavior.h"

#include <utility>

#include "components/asset/ComponentErrors.h"
#include "foundation/values/ComponentTypes.h"
#include "properties/containers/Memento.h"

namespace {

// A bare CBehaviorBuffer starts at version 2; a new behaviour answers 1 from GetVersion only
// because of this helper.
ZVSharedPtr<CBehaviorBuffer> NewBuffer()
{
    ZVSharedPtr<CBehaviorBuffer> buffer(new CBehaviorBuffer());
    // Behaviours start their own descriptions at version 1.
    buffer->SetVersion(1);
    return buffer;
}

// The type code is compared before the cast. Null and other kinds both come back as null, so
// callers need one test.
const CBehavior* AsBehavior(const CAsset* other)
{
    if (!other || other->GetTypeCode() != kTypeBehavior)
        return nullptr;
    return dynamic_cast<const CBehavior*>(other);
}

}  // namespace

CBehavior::CBehavior() : CAsset(GetComponentTypeName(kTypeBehavior), kTypeBehavior), m_Buffer(NewBuffer()) {}

CBehavior::CBehavior(const CBehavior& other)
    : CAsset(GetComponentTypeName(kTypeBehavior), kTypeBehavior), m_Buffer(NewBuffer())
{
    // Initialize comes before CopyFrom, and both are skipped when the source has no presentation.
    // The buffer was made fresh above, so later script edits on either side stay apart.
    if (IActivationHost* host = other.GetPresentation()) {
        Initialize(host);
        CopyFrom(other);
    }
    SetHasMouseListeners(other.HasMouseListeners());
    MergeParameterDescriptors(other);
}

CBehavior::~CBehavior() = default;

void CBehavior::Assign(const CAsset* other)
{
    ZV_CHECK(other, kErrorComponent, "behaviour assigned from nothing");
    const CBehavior* behavior = AsBehavior(other);
    if (!behavior || behavior == this)
        return;
    CopyFrom(*behavior);
    SetHasMouseListeners(behavior->HasMouseListeners());
    MergeParameterDescriptors(*behavior);
    // The old buffer is only let go here, so behaviours that still share it keep their script.
    m_Buffer = behavior->m_Buffer;
}

void CBehavior::MergeParameterDescriptors(const CAsset& other)
{
    // Both sides need a memento holder before GetMemento is called; a source without dynamic
    // parameters adds nothing.
    if (!other.GetMementoHolder() || !GetMementoHolder())
        return;
    const CDynamicParamHolder* theirs = other.GetMemento().FindDynamicParams();
    if (!theirs || theirs->GetCount() == 0)
        return;
    GetMemento().GetDynamicParams().MergeDescriptors(*theirs);
}

void CBehavior::SetName(const CString& name)
{
    CAsset::SetName(name);
    // The buffer is shared: renaming one behaviour changes the behaviour name for all that hold
    // it, while their component names stay.
    if (CBehaviorBuffer* buffer = m_Buffer.Get())
        buffer->SetBehaviorName(name);
}

void CBehavior::ShareBufferFrom(CAsset* other, const CGUID& /*contentId*/)
{
    const CBehavior* behavior = AsBehavior(other);
    // Skipped when both already hold the same buffer. Only the handle changes; common state and
    // parameters stay, unlike in Assign.
    if (behavior && !m_Buffer.SharesWith(behavior->m_Buffer))
        m_Buffer = behavior->m_Buffer;
}

void CBehavior::SwapBuffer(CBehavior& other)
{
    // Both checks come before the swap, so a failure leaves the two components unchanged. Only
    // handles trade places: a third behaviour sharing either buffer keeps the one it has.
    ZV_CHECK(!m_Buffer.IsEmpty(), kErrorGeneric, "behaviour swapped without a buffer");
    ZV_CHECK(!other.m_Buffer.IsEmpty(), kErrorGeneric, "behaviour swapped with one that has no buffer");
    std::swap(m_Buffer, other.m_Buffer);
}

void CBehavior::ReportMemory(CTrackedObject& record)
{
    if (CBehaviorBuffer* buffer = m_Buffer.Get())
        buffer->ReportMembers(record);
    CAsset::ReportMemory(record);
}

CGUID CBehavior::GetBufferUniqueId() const
{
    CBehaviorBuffer* buffer = m_Buffer.Get();
    return buffer ? *buffer->GetUniqueID() : CGUID();
}

void CBehavior::SetBufferUniqueId(const CGUID& id)
{
    if (CBehaviorBuffer* buffer = m_Buffer.Get())
        buffer->SetUniqueID(id);
}

CGUID CBehavior::GetBufferContentId() const
{
    CBehaviorBuffer* buffer = m_Buffer.Get();
    return buffer ? *buffer->GetContentID() : CGUID();
}

void CBehavior::SetBufferContentId(const CGUID& id)
{
    if (CBehaviorBuffer* buffer = m_Buffer.Get())
        buffer->SetContentID(id);
}

void CBehavior::SetScriptText(const CString& text)
{
    m_Buffer->SetScriptText(text);
}

void CBehavior::GetScriptText(CString& out) const
{
    out = CString();
    if (CBehaviorBuffer* buffer = m_Buffer.Get())
        out = buffer->GetScriptText();
}

CString CBehavior::GetScriptText() const
{
    CString text;
    GetScriptText(text);
    return text;
}

void CBehavior::SetVersion(int32_t version)
{
    m_Buffer->SetVersion(version);
}

int32_t CBehavior::GetVersion() const
{
    int32_t version = 0;
    if (CBehaviorBuffer* buffer = m_Buffer.Get())
        buffer->GetVersion(&version);
    return version;
}

void CBehavior::SetScriptType(const CString& type)
{
    m_Buffer->SetScriptType(type);
}

CString CBehavior::GetScriptType() const
{
    CBehaviorBuffer* buffer = m_Buffer.Get();
    return buffer ? buffer->GetScriptType() : CString();
}

CBehaviorDescriptor* CBehavior::AddFunction(const CBehaviorDescriptor& function)
{
    // The returned entry stays owned by the buffer, and every behaviour sharing that buffer
    // publishes the function too.
    return m_Buffer->AddFunction(function);
}

bool CBehavior::RemoveFunction(const CString& formalName)
{
    return m_Buffer->RemoveFunction(formalName);
}

CBehaviorDescriptor* CBehavior::FindFunction(const CString& formalName) const
{
    return m_Buffer->FindFunction(formalName);
}

int32_t CBehavior::GetFunctionCount() const
{
    CBehaviorBuffer* buffer = m_Buffer.Get();
    return buffer ? buffer->GetFunctionCount() : 0;
}

CBehaviorEventDescriptor* CBehavior::AddEvent(const CBehaviorEventDescriptor& event)
{
    return m_Buffer->AddEvent(event);
}

bool CBehavior::RemoveEvent(const CString& name)
{
    return m_Buffer->RemoveEvent(name);
}

CBehaviorEventDescriptor* CBehavior::FindEvent(const CString& name) const
{
    return m_Buffer->FindEvent(name);
}
