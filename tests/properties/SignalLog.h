// Records every identifier a property container's change signal carries.
#pragma once

#include <vector>

#include "properties/containers/PropertyContainer.h"

struct CSignalLog {
    explicit CSignalLog(CPropertyContainer& container)
    {
        container.GetChangeSignal().connect([this](int id) { ids.push_back(id); });
    }
    std::vector<int> ids;
};
