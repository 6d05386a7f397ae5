// The file in which compiled script-engine code is kept between runs, and
// what makes it trusted. Code read back is run by the engine as it stands,
// so a file is used only when nobody but the user could have written it:
// its folder a real folder of the user's own that only the user may enter,
// the file a regular one (no link) of the user's own that nobody else may
// write, and its contents signed with a key only the user can read (an
// HMAC-SHA-256 over all of it). A digest kept in the file would not do: who
// can write the file can compute the digest again. The key is a random
// secret of the user's own, kept apart from the cache (mode 0600 in a 0700
// folder), so that a cache written elsewhere, copied in or restored from
// another machine is not trusted either.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using CCodeCacheKey = std::array<uint8_t, 32>;

// The file's bytes for the code: mark, format, build id, code size, code and
// the signature over all of them.
std::vector<uint8_t> CodeCacheFileBytes(const std::vector<uint8_t>& code, const std::string& buildId,
                                        const CCodeCacheKey& key);
// The code back from a file's bytes; empty unless its signature, mark,
// format, build id and size all check out.
std::vector<uint8_t> CodeOfCodeCacheFile(const std::vector<uint8_t>& file, const std::string& buildId,
                                         const CCodeCacheKey& key);

// The code kept in the named file of the folder, when the folder and the
// file are trusted (above) and it checks out; empty otherwise.
std::vector<uint8_t> ReadCodeCacheFile(const std::string& folder, const std::string& name, const std::string& buildId,
                                       const CCodeCacheKey& key);
// Writes the code there, whole or not at all: the folder made 0700 (and
// narrowed to it), the file 0600. False when it cannot.
bool WriteCodeCacheFile(const std::string& folder, const std::string& name, const std::vector<uint8_t>& code,
                        const std::string& buildId, const CCodeCacheKey& key);

// The user's key, kept in the folder (made 0700 when missing); a missing key,
// or one that is not the user's own and private, is replaced by a new random
// one. Nothing when the folder cannot be had.
std::optional<CCodeCacheKey> LoadCodeCacheKey(const std::string& folder);
// The key's file in its folder.
std::string CodeCacheKeyFile(const std::string& folder);
