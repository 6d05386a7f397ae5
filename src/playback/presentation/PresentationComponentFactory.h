// The component factory's operations for callers that hold a presentation
// rather than its activation host.
#pragma once

#include <cstdint>

class CAsset;
class CPresentation;

// CComponentFactory::CreateComponent with the presentation's host; a null
// presentation raises 0x800455F0.
int32_t CreateFromPresentation(CPresentation* presentation, int32_t typeCode, CAsset** out);
// CComponentFactory::CreateViaInterpreter with the presentation's host; a
// null presentation raises 0x800455F0.
int32_t CreateViaInterpreterFromPresentation(CPresentation* presentation, int32_t typeCode, const char16_t* source,
                                             CAsset** out);
