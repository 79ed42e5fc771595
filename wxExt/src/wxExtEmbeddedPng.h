#pragma once
// The PNG pictures compiled into the library. The table itself is generated at build
// time from the icon files named in wxExt/CMakeLists.txt.
#include <cstddef>

struct CwxExtEmbeddedPng {
    const char* m_pszName;
    const unsigned char* m_pData;
    size_t m_nSize;
};

extern const CwxExtEmbeddedPng g_wxExt_aEmbeddedPng[];
extern const size_t g_wxExt_nEmbeddedPng;
