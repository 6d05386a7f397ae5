// Models that generate their own geometry: a plane grid, a geodesic sphere,
// a cone, a cylinder and a box, each spanning 100 units. They are ordinary
// models (type "Model") once generated; their source info keeps the compact
// form (kind and the three generator parameters) that files store.
//
// Generate(p1, p2, p3): p1 is the resolution, clamped per kind; p3 is the
// plane's side mode (1 mirrored back, 2 plain back, else single-sided); p2 is
// kept but not used. 0, or the failure of building the mesh. Generate a
// primitive once: a second run appends a second set of pages.
#pragma once

#include "components/model/Model.h"

class CPlaneModel : public CModel {
public:
    int32_t Generate(const int32_t& p1, const int32_t& p2, const int32_t& p3) override;
};

class CSphereModel : public CModel {
public:
    int32_t Generate(const int32_t& p1, const int32_t& p2, const int32_t& p3) override;
};

class CConeModel : public CModel {
public:
    int32_t Generate(const int32_t& p1, const int32_t& p2, const int32_t& p3) override;
};

class CCylinderModel : public CModel {
public:
    int32_t Generate(const int32_t& p1, const int32_t& p2, const int32_t& p3) override;
};

class CBoxModel : public CModel {
public:
    int32_t Generate(const int32_t& p1, const int32_t& p2, const int32_t& p3) override;
};

// The primitive subtypes of the component factory.
enum EPrimitiveSubtype : int32_t {
    kPrimitivePlane = 1,
    kPrimitiveSphere = 2,
    kPrimitiveCone = 3,
    kPrimitiveCylinder = 4,
    kPrimitiveBox = 5,
};
