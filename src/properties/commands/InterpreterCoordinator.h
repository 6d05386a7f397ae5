// The presentation's reader of outside sources into components: it opens a
// source, picks the interpreter for it and fills the component. The loading
// layer implements it; the component factory only calls it.
#pragma once

#include <cstdint>

class CAsset;
class CString;
class CURL;

class IInterpreterCoordinator {
public:
    virtual ~IInterpreterCoordinator() = default;
    // Reads the source into the component; flags is 0 for a plain read.
    // Negative on failure.
    virtual int32_t CreateComponentFromURL(const CURL& url, CAsset* component, int32_t flags) = 0;
    // The kind of component (its type code) an interpreter fills from a file
    // of the path's extension; 0 when no interpreter reads it.
    virtual int32_t GetAssetTypeForPath(const CString& /*path*/) { return 0; }
};
