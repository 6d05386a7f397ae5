#include "media/Video.h"

#include "properties/PropertyLookup.h"

CVideo::CVideo(const CString& name) : CImageBase(name, kTypeVideo) {}
