#pragma once

#include <cstdint>
#include <string>

namespace DBIpp {

// One value of a row. The bytes are not owned: a fetched field points into the
// engine's memory (valid until the next fetch), a field built by a caller points
// wherever the caller keeps the value. A null data pointer means "no value"; a
// fetched SQL NULL is an empty text instead.
struct CField {
    const char* m_pData = nullptr;
    int32_t m_nLength = 0;
    bool m_bBlob = false;

    bool HasData() const { return m_pData != nullptr; }

    // The bytes up to the first zero byte (never past m_nLength).
    std::string ToString() const;
    // Number of bytes before the first zero byte, at most m_nLength.
    int32_t TextLength() const;
    // Leading blanks skipped, optional sign, then decimal digits up to the first
    // other byte; 0 when there are none. Saturates instead of overflowing.
    int64_t ToInt64() const;
    // Decimal floating-point number at the start of the value; 0 when there is none.
    double ToDouble() const;
};

}  // namespace DBIpp
