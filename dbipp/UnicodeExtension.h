#pragma once

struct sqlite3;

namespace DBIpp {

// Unicode-aware text functions for every SQLite connection: "upper", "lower",
// "fold", "title", "unaccent", "like" (with ESCAPE) and a "NOCASE" collation that
// replaces the engine's ASCII-only one. All follow ICU's Unicode case mappings
// with the root locale, so results never depend on the user's settings.
class CUnicodeExtension {
public:
    // Makes every connection opened from now on install the extension. Counted:
    // each Register is matched by one Unregister, and the last one withdraws it.
    static void Register();
    static void Unregister();

    // Installs the functions and the collation on one connection; returns an
    // SQLite result code and, on failure, an error text from sqlite3_malloc.
    static int Install(sqlite3* pDb, char** pzErrMsg);
};

}  // namespace DBIpp
