#include "media/Music.h"

#include "properties/PropertyLookup.h"

CMusic::CMusic(const CString& name) : CAsset(name, kTypeMusic) {}
