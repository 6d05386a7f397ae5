/*
 * Constructs the music component, named after its kind at first.
 */
#include "components/Music.h"

#include "foundation/values/ComponentTypes.h"

CMusic::CMusic() : CAsset(GetComponentTypeName(kTypeMusic), kTypeMusic) {}
