/*
 * Constructs a CAsset that carries the type kTypeMusic.
 */
#include "media/Music.h"

#include "foundation/ComponentTypes.h"

CMusic::CMusic(const CString& name) : CAsset(name, kTypeMusic) {}
