// The names scripts give the keys, with their key codes (the program's own
// codes, which key events carry in "keyCode"), in the order the keyboard
// object defines them. "return"/"ret" and "del"/"delete" share a code.
#pragma once

#include <cstdint>
#include <span>

struct CKeyNameRow {
    const char* name;
    int32_t keyCode;
};

std::span<const CKeyNameRow> GetKeyNameTable();
