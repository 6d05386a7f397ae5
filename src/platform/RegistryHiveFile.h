// The text form of a settings hive on disk (described in
// docs/settings-store.md): a header line, then each key as a "[path]" line
// followed by its values, one "name"=data line each.
#pragma once

#include <string>

#include "foundation/settings/RegistryHive.h"

extern const char kRegistryHiveHeader[];

std::string SerializeRegistryHive(const CRegistryHive& hive);
// Fills hive from text. False when the text is not a hive of this format (its
// first line is not the header); an empty text is an empty hive. Lines that
// do not read as a key or a value are passed over, and so are the values of a
// key whose path the store cannot hold.
bool ParseRegistryHive(const std::string& text, CRegistryHive& hive);
