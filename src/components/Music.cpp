#include "components/Music.h"

#include "foundation/values/ComponentTypes.h"

CMusic::CMusic(const CString& name) : CAsset(name, kTypeMusic) {}
