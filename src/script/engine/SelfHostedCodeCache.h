// The script engine's own library of built-in functions (its self-hosted
// code) is compiled from source by every new engine context: most of the
// time a context takes to start. Compiled once, it is kept for the process's
// later contexts and, once a folder is given, in a file there for later runs
// of the program, named after the engine library's build so that another
// build never reads it. The file carries a digest of what it holds; one that
// does not match is ignored and written anew.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct JSContext;

// The folder for the file (created when first written); empty keeps the
// compiled code in memory only, as it is until this is called.
void SetSelfHostedCodeCacheFolder(const std::string& folder);

// Gives the context its self-hosted code: from what was kept when there is
// any, else compiled and kept. False when the engine refused (the context is
// then of no further use).
bool InitSelfHostedCodeFromCache(JSContext* cx);

// The file the kept code goes to in the folder; empty when the engine
// library shows no build id to name it by.
std::string SelfHostedCodeCacheFile(const std::string& folder);

// The file's bytes for the code, and the code back from a file's bytes (empty
// unless its mark, format, build id, size and digest all check out).
std::vector<uint8_t> SelfHostedCodeFileBytes(const std::vector<uint8_t>& code);
std::vector<uint8_t> SelfHostedCodeOfFile(const std::vector<uint8_t>& file);
