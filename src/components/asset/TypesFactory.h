// Makes the small value objects (colour, matrix, vectors, rotation) for
// callers that must not construct them themselves, such as interpreters.
// Stateless; one instance per process.
#pragma once

#include <cstdint>

#include "foundation/errors/ClassInfo.h"

class CColor;
class CMatrix44;
class CRotation;
class CVector2;
class CVector3;

class ITypesFactory {
public:
    virtual ~ITypesFactory() = default;
    // Each stores a new default object through out, owned by the caller, and
    // answers 0; out is null when memory ran out. A failure comes back as a
    // code, never as an exception; a null out answers 0x80004005.
    virtual uint32_t CreateColor(CColor** out) = 0;
    virtual uint32_t CreateMatrix(CMatrix44** out) = 0;
    virtual uint32_t CreateVector2(CVector2** out) = 0;
    virtual uint32_t CreateVector3(CVector3** out) = 0;
    virtual uint32_t CreateRotation(CRotation** out) = 0;
};

class CTypesFactory : public ITypesFactory {
public:
    uint32_t CreateColor(CColor** out) override;        // black, alpha 1
    uint32_t CreateMatrix(CMatrix44** out) override;    // identity
    uint32_t CreateVector2(CVector2** out) override;    // zero
    uint32_t CreateVector3(CVector3** out) override;    // zero
    uint32_t CreateRotation(CRotation** out) override;  // zero angles

private:
    CInstanceCounter<g_ClassInfo_CTypesFactory, CTypesFactory> m_Instance;
};

// The process's factory, made on first use and destroyed at exit.
CTypesFactory& GetTypesFactory();
