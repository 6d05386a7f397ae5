#include "dom/components/ComponentClasses.h"

#include "dom/values/ValueClasses.h"

void InstallComponentScriptClasses()
{
    // Component objects hand out colours and vectors.
    InstallValueScriptClasses();
}
