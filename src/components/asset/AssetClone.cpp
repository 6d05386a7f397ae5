// CAsset: assignment and cloning.
#include <memory>

#include "components/asset/Asset.h"
#include "components/asset/ComponentErrors.h"
#include "components/asset/ComponentFactory.h"
#include "foundation/threads/Profiler.h"
#include "foundation/values/ComponentTypes.h"

namespace {

// A new component of the source's kind and host, assigned from the source.
CAsset* CreateCopyOf(const CAsset& source)
{
    CAsset* copy = nullptr;
    CComponentFactory::Instance().CreateComponent(source.GetPresentation(), source.GetTypeCode(), &copy);
    ZV_CHECK(copy, kErrorComponent, "the component factory made nothing");
    std::unique_ptr<CAsset> owned(copy);
    copy->Assign(&source);
    return owned.release();
}

// One source component whose children are being cloned under its copy.
struct CCloneFrame {
    const CAsset* source;
    CAsset* copy;
    CAsset::ChildMap::const_iterator kind;
    size_t index = 0;

    CCloneFrame(const CAsset* from, CAsset* to) : source(from), copy(to), kind(from->GetChildMap().begin()) {}

    const CAsset* Next()
    {
        for (; kind != source->GetChildMap().end(); ++kind, index = 0)
            if (index < kind->second.size())
                return kind->second[index++];
        return nullptr;
    }
};

}  // namespace

void CAsset::Assign(const CAsset* other)
{
    ZV_CHECK(other, kErrorComponent, "null component assigned");
    if ((static_cast<uint32_t>(other->m_TypeCode) & kComponentTypeBit) != 0 && other != this)
        CopyFrom(*other);
}

void CAsset::CopyFrom(const CAsset& other)
{
    CMemento& memento = GetMemento();
    m_Type = other.m_Type;
    m_TypeCode = other.m_TypeCode;
    m_Host = other.m_Host;
    if (other.m_Memento)
        memento.Assign(*other.m_Memento);
    m_ActiveCache = GetActive();
    m_Frozen = other.m_Frozen;
    m_Melting = other.m_Melting;
    m_NeedsMelt = other.m_NeedsMelt;
}

CAsset* CAsset::Clone(bool deep)
{
    // One counter per thread: control threads of several players clone at once.
    thread_local CProfileCounter counter(CString(u"CAsset::Clone::All"));
    CProfileScope scope(counter);

    // Every copy is made before its parent takes it, as a recursive clone
    // would; a failure deletes every copy made so far, since nobody else
    // could ever reach them.
    std::vector<std::unique_ptr<CAsset>> made;
    made.emplace_back(CreateCopyOf(*this));
    if (deep) {
        std::vector<CCloneFrame> frames;
        frames.emplace_back(this, made.front().get());
        while (!frames.empty()) {
            if (const CAsset* child = frames.back().Next()) {
                made.emplace_back(CreateCopyOf(*child));
                frames.emplace_back(child, made.back().get());
                continue;
            }
            CAsset* finished = frames.back().copy;
            frames.pop_back();
            if (!frames.empty())
                frames.back().copy->AddChild(finished);
        }
    }
    for (size_t i = 1; i < made.size(); ++i)
        made[i].release();
    return made.front().release();
}
