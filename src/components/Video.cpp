#include "components/Video.h"

#include "foundation/values/ComponentTypes.h"

CVideo::CVideo(const CString& name) : CImageBase(name, kTypeVideo) {}
