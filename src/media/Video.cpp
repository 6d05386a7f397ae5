/*
 * Constructs a CImageBase that carries the type kTypeVideo.
 */
#include "media/Video.h"

#include "foundation/ComponentTypes.h"

CVideo::CVideo(const CString& name) : CImageBase(name, kTypeVideo) {}
