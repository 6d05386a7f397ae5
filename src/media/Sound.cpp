/*
 * Constructs a CNode that carries the type kTypeSound.
 */
#include "media/Sound.h"

#include "foundation/ComponentTypes.h"

CSound::CSound(const CString& name) : CNode(name, kTypeSound) {}
