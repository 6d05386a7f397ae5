#include "media/Sound.h"

#include "properties/PropertyLookup.h"

CSound::CSound(const CString& name) : CNode(name, kTypeSound) {}
