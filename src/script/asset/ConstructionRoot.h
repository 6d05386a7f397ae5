// Keeps a script object alive while a constructor works on it: what it makes
// next may start a collection before any script value holds the object.
#pragma once

#include "script/engine/BaseScriptObject.h"

class CConstructionRoot {
public:
    explicit CConstructionRoot(CBaseScriptObject* object) : m_Object(object) { m_Object->AddRoot(); }
    ~CConstructionRoot() { m_Object->RemoveRoot(); }
    CConstructionRoot(const CConstructionRoot&) = delete;
    CConstructionRoot& operator=(const CConstructionRoot&) = delete;

private:
    CBaseScriptObject* m_Object;
};
