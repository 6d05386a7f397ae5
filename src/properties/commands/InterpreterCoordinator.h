// The presentation's reader of outside sources into components: it opens a
// source, picks the interpreter for it and fills the component. The loading
// layer implements it; the component factory only calls it.
#pragma once

#include <cstdint>

class CAsset;
class CURL;

class IInterpreterCoordinator {
public:
    virtual ~IInterpreterCoordinator() = default;
    // Reads the source into the component; flags is 0 for a plain read.
    // Negative on failure.
    virtual int32_t CreateComponentFromURL(const CURL& url, CAsset* component, int32_t flags) = 0;
};
