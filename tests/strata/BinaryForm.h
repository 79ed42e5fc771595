#pragma once
// Pieces of the binary tree form, for building the expected bytes in tests.
#include <cstdint>
#include <string>

#include "strata/FileMem.h"

// A 32-bit little-endian field of the binary form.
inline std::string Le(uint32_t n) {
    const char a[4] = {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                       static_cast<char>(n >> 24)};
    return std::string(a, 4);
}

// Everything written to a memory file.
inline std::string Bytes(const Strata::CFileMem& mem) {
    return std::string(reinterpret_cast<const char*>(mem.GetData()), mem.GetSize());
}
