/*
 * Chooses a wrapper class from a component's type code and implements the operations the wrappers
 * share. The base works on one raw component pointer. When it is null, the name, assign, clone and
 * presentation calls do nothing or return an empty or null result, while AddChild and RemoveChild
 * raise kErrorGeneric. Destroy deletes the component together with the wrapper.
 */
#include "components/wrappers/PropertyAccessorBase.h"

#include <new>

#include "components/asset/Asset.h"
#include "components/node/Node.h"
#include "components/wrappers/InterfaceWrappers.h"
#include "foundation/errors/ZVException.h"
#include "foundation/text/CString.h"
#include "foundation/values/ComponentTypes.h"

namespace {

// Component is CAsset or CNode, whichever the wrapper's constructor takes.
template <class Wrapper, class Component>
CPropertyAccessorBase* MakeWrapper(Component* component)
{
    // With nothrow, a failed allocation gives null just as a missing component does, so callers
    // need a single test.
    return component ? new (std::nothrow) Wrapper(component) : nullptr;
}

}  // namespace

CPropertyAccessorBase* CreateInterfaceForComponent(CAsset* component)
{
    if (!component)
        return nullptr;
    // A node kind whose object is no node gets no wrapper rather than a bad cast.
    CNode* node = dynamic_cast<CNode*>(component);
    // The cases down to kTypeVideo pass the component itself; those from kTypeLayer on pass node,
    // because their wrappers carry a transform.
    switch (component->GetTypeCode()) {
        case kTypeScene:
            return MakeWrapper<IScene>(component);
        case kTypeMaterial:
            return MakeWrapper<IMaterial>(component);
        case kTypeImage:
            return MakeWrapper<IImage>(component);
        case kTypeMusic:
            return MakeWrapper<IMusic>(component);
        case kTypeAnimationTrack:
            return MakeWrapper<IAnimationTrack>(component);
        case kTypeBehavior:
            return MakeWrapper<IBehavior>(component);
        case kTypeVideo:
            return MakeWrapper<IVideo>(component);
        case kTypeLayer:
            return MakeWrapper<ILayer>(node);
        case kTypeGroup:
            return MakeWrapper<IGroup>(node);
        case kTypeModel:
            return MakeWrapper<IModel>(node);
        case kTypeLight:
            return MakeWrapper<ILight>(node);
        case kTypeCamera:
            return MakeWrapper<ICamera>(node);
        case kTypeSound:
            return MakeWrapper<ISound>(node);
        case kTypeText:
            return MakeWrapper<IText>(node);
        // An unlisted type code is no error here, so callers must expect null.
        default:
            return nullptr;
    }
}

const char16_t* CPropertyAccessorBase::GetName()
{
    return m_Component ? m_Component->GetName().GetText() : CString::EmptyText();
}

void CPropertyAccessorBase::SetName(const char16_t* name)
{
    // A null name leaves the old one in place, whereas an empty text is passed on.
    if (m_Component && name)
        m_Component->SetName(CString(name));
}

void CPropertyAccessorBase::Assign(CPropertyAccessorBase* other)
{
    if (m_Component && other && other->m_Component)
        m_Component->Assign(other->m_Component);
}

CPropertyAccessorBase* CPropertyAccessorBase::Clone(bool deep)
{
    if (!m_Component)
        return nullptr;
    CAsset* copy = m_Component->Clone(deep);
    if (!copy)
        return nullptr;
    // Chosen by the copy's own type code, so cloning through a base pointer still gives the
    // fitting wrapper, such as IVideo for a video.
    CPropertyAccessorBase* wrapper = CreateInterfaceForComponent(copy);
    // Nobody else would ever hold the copy.
    if (!wrapper)
        delete copy;
    return wrapper;
}

int32_t CPropertyAccessorBase::AddChild(CPropertyAccessorBase* child)
{
    if (!m_Component || !child || !child->m_Component)
        ZV_THROW(kErrorGeneric);
    // The child wrapper keeps its component pointer, unlike a material wrapper handed to IModel.
    m_Component->AddChild(child->m_Component);
    // The result is 0 whenever the call returns; failures arrive as exceptions.
    return 0;
}

int32_t CPropertyAccessorBase::RemoveChild(CPropertyAccessorBase* child)
{
    if (!m_Component || !child || !child->m_Component)
        ZV_THROW(kErrorGeneric);
    m_Component->RemoveChild(child->m_Component);
    return 0;
}

IActivationHost* CPropertyAccessorBase::GetPresentation()
{
    return m_Component ? m_Component->GetPresentation() : nullptr;
}

void CPropertyAccessorBase::Destroy()
{
    // Deleting null has no effect, so a wrapper without a component, such as an emptied IMaterial,
    // can be destroyed too.
    delete m_Component;
    // Cleared so that the destructors run by the next line find no dangling pointer in the base.
    m_Component = nullptr;
    // Has to be the last statement, as no member exists after it. The wrapper must come from new,
    // as MakeWrapper's do, and the caller must drop its pointer.
    delete this;
}
