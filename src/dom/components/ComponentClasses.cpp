#include "dom/components/ComponentClasses.h"

#include "dom/player/PlayerClasses.h"
#include "dom/values/ValueClasses.h"

void InstallComponentScriptClasses()
{
    // Component objects hand out colours and vectors.
    InstallValueScriptClasses();
    InstallPlayerScriptClasses();
}
