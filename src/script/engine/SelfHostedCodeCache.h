// The script engine's own library of built-in functions (its self-hosted
// code) is compiled from source by every new engine context: most of the
// time a context takes to start. Compiled once, it is kept for the process's
// later contexts and, once folders are given, in a file for later runs of
// the program, named after the engine library's build so that another build
// never reads it. The engine runs that code as it reads it, so the file is
// trusted only as CodeCacheFile.h says: private folder and file of the
// user's own, signed with the user's key. One that is not is passed over and
// written anew.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/engine/CodeCacheFile.h"

struct JSContext;

// The folder for the file and the folder for the user's key (each made 0700
// when first needed); either empty keeps the compiled code in memory only,
// as it is until this is called.
void SetSelfHostedCodeCacheFolder(const std::string& folder, const std::string& keyFolder);

// Gives the context its self-hosted code: from what was kept when there is
// any, else compiled and kept. False when the engine refused (the context is
// then of no further use).
bool InitSelfHostedCodeFromCache(JSContext* cx);

// The file the kept code goes to in the folder; empty when the engine
// library shows no build id to name it by.
std::string SelfHostedCodeCacheFile(const std::string& folder);

// The code back from a file's bytes for this engine build (empty unless it
// all checks out under the key).
std::vector<uint8_t> SelfHostedCodeOfFile(const std::vector<uint8_t>& file, const CCodeCacheKey& key);
