// The renderer switches a frame's options carry ("-DX7_OFF", "-GL_OFF",
// "-SW_OFF"), in the form the renderer probe's negotiation takes them.
#pragma once

#include "render/probe/RendererProbe.h"
#include "shell/options/OptionMap.h"

inline RendererSwitches RendererSwitchesOf(const COptionMap& options)
{
    RendererSwitches off;
    off.direct3D7Off = options.Has(OPTION_DX7_OFF);
    off.openGLOff = options.Has(OPTION_GL_OFF);
    off.softwareOff = options.Has(OPTION_SW_OFF);
    return off;
}
