// Makes the render context of a renderer kind. The back ends plug in their
// makers (OpenGL for kind 2, Direct3D 7 for 3, software for 4) and the
// renderer probe that resolves the automatic kind; until a probe is plugged
// in, the automatic kind means OpenGL. Any other kind makes no context.
//
// The process has one factory, which ChooseAndCreateRenderContext (the
// production factory the player's services carry) uses; tests make their own.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "foundation/text/CString.h"
#include "playback/player/RenderContext.h"

class CRenderContextFactory {
public:
    // Makes a context; sampleCount is the multisample count asked for (0: none).
    using Maker = std::function<std::unique_ptr<CRenderContext>(const CString& rasterizerPath, int32_t sampleCount)>;
    // Resolves the automatic kind to a concrete one (2, 3, 4 or 7 for none).
    using Probe = std::function<int32_t()>;

    // Installs the maker of a kind (2, 3 or 4; others are refused with
    // false); an empty maker removes it.
    bool SetMaker(int32_t kind, Maker maker);
    void SetProbe(Probe probe);
    // The multisample count handed to every new context.
    void SetSampleCount(int32_t samples);

    // The context of the kind, or null: kinds without a maker, and every kind
    // other than 2, 3 and 4, make none.
    std::unique_ptr<CRenderContext> CreateOfKind(int32_t kind, const CString& rasterizerPath);
    // Resolves the automatic kind into the info first, then CreateOfKind.
    std::unique_ptr<CRenderContext> ChooseAndCreate(CRendererInfo& info, const CString& rasterizerPath);

private:
    std::mutex m_Lock;
    std::map<int32_t, Maker> m_Makers;
    Probe m_Probe;
    int32_t m_SampleCount = 0;
};

// The process's factory.
CRenderContextFactory& GetRenderContextFactory();
