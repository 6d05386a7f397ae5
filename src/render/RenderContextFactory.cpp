/*
 * Keeps a maker for each renderer kind, a probe and a sample count behind one mutex, and creates
 * contexts from them. ChooseAndCreate settles the automatic kind and hands over to CreateOfKind,
 * which looks up the maker and calls it. Makers and probe are copied under the lock and called
 * after it is released, so they may call back into the factory without deadlock.
 */
#include "render/RenderContextFactory.h"

#include <utility>

namespace {

bool NamesAContext(int32_t kind)
{
    return kind == CRendererInfo::kOpenGL || kind == CRendererInfo::kDirect3D7 || kind == CRendererInfo::kSoftware;
}

}  // namespace

bool CRenderContextFactory::SetMaker(int32_t kind, Maker maker)
{
    if (!NamesAContext(kind))
        return false;
    std::lock_guard lock(m_Lock);
    if (maker)
        m_Makers[kind] = std::move(maker);
    else
        m_Makers.erase(kind);
    return true;
}

void CRenderContextFactory::SetProbe(Probe probe)
{
    std::lock_guard lock(m_Lock);
    m_Probe = std::move(probe);
}

void CRenderContextFactory::SetSampleCount(int32_t samples)
{
    std::lock_guard lock(m_Lock);
    m_SampleCount = samples;
}

std::unique_ptr<CRenderContext> CRenderContextFactory::CreateOfKind(int32_t kind, const CString& rasterizerPath)
{
    if (!NamesAContext(kind))
        return nullptr;
    Maker maker;
    int32_t samples = 0;
    {
        // The maker runs outside the lock: making a device may take long.
        std::lock_guard lock(m_Lock);
        auto found = m_Makers.find(kind);
        if (found == m_Makers.end())
            return nullptr;
        // A copy, so that a SetMaker call replacing or removing this kind meanwhile cannot destroy
        // the function being run.
        maker = found->second;
        samples = m_SampleCount;
    }
    return maker(rasterizerPath, samples);
}

std::unique_ptr<CRenderContext> CRenderContextFactory::ChooseAndCreate(CRendererInfo& info,
                                                                       const CString& rasterizerPath)
{
    // The resolved kind is written back to info and stays there even when no context results, so a
    // later call with the same info does not probe again.
    if (info.kind == CRendererInfo::kAutomatic) {
        Probe probe;
        {
            std::lock_guard lock(m_Lock);
            probe = m_Probe;
        }
        info.kind = probe ? probe() : CRendererInfo::kOpenGL;
    }
    return CreateOfKind(info.kind, rasterizerPath);
}

CRenderContextFactory& GetRenderContextFactory()
{
    // Built on the first call; the language makes that initialization happen once even when
    // several threads arrive together.
    static CRenderContextFactory factory;
    return factory;
}

std::unique_ptr<CRenderContext> ChooseAndCreateRenderContext(CRendererInfo& info, const CString& rasterizerPath)
{
    return GetRenderContextFactory().ChooseAndCreate(info, rasterizerPath);
}
