// What plug-ins may take of a view's input before the player sees it (the
// frame's plug-in manager implements it).
#pragma once

#include "shell/app/ViewInput.h"

class IPluginMessageFilter {
public:
    virtual ~IPluginMessageFilter() = default;
    // Frame thread. True: a plug-in took the event and the player does not get it.
    virtual bool ProcessMessage(const CViewInputEvent& event) = 0;
};
