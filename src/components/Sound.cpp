#include "components/Sound.h"

#include "foundation/values/ComponentTypes.h"

CSound::CSound(const CString& name) : CNode(name, kTypeSound) {}
