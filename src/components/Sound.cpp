/*
 * Constructs the sound component, named after its kind at first.
 */
#include "components/Sound.h"

#include "foundation/values/ComponentTypes.h"

CSound::CSound() : CNode(GetComponentTypeName(kTypeSound), kTypeSound) {}
