// Libraries the program opens when it first needs them rather than at its
// start (each brings its own dependencies along, and a start loads and links
// every one of them before main runs). Opened libraries stay open for the
// program's life.
#pragma once

#include <span>
#include <vector>

// All of the libraries by their names, or none when one of them is missing.
std::vector<void*> OpenSharedLibraries(std::span<const char* const> names);

// The symbol from the first of the libraries that has it; null when none
// has.
void* FindSharedSymbol(const std::vector<void*>& libraries, const char* name);

// Sets the function pointer to the symbol (null when none has it); whether
// it was found.
template <class Function>
bool FindSharedFunction(const std::vector<void*>& libraries, const char* name, Function*& function)
{
    function = reinterpret_cast<Function*>(FindSharedSymbol(libraries, name));
    return function != nullptr;
}
