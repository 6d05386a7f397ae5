#include "loading/StaticRegistry.h"

// The built-in interpreters are listed with the coordinator's table; none is
// registered yet.
void RegisterBuiltInInterpreters(CICEStaticRegistry&) {}
