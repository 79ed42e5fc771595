#pragma once

#include <cstdint>

namespace DBIpp {

class CRow;

// A prepared statement with parameters numbered from 1. The caller releases it.
class CSth {
public:
    CSth() = default;
    CSth(const CSth&) = delete;
    CSth& operator=(const CSth&) = delete;
    virtual ~CSth();

    // Texts and blobs are copied: the caller's bytes may go away before Execute.
    virtual void BindBlob(int nNum, const void* pData, int nLength) = 0;
    virtual void BindDouble(int nNum, double dValue) = 0;
    virtual void BindInt(int nNum, int32_t nValue) = 0;
    virtual void BindInt64(int nNum, int64_t nValue) = 0;
    // A negative length binds the text up to its first zero byte.
    virtual void BindText(int nNum, const char* pText, int nLength) = 0;
    virtual void BindNull(int nNum) = 0;
    // Runs a statement without result columns; returns the rows it changed. The
    // statement is then ready to run again with new values.
    virtual int Execute() = 0;
    // The next row of a statement with result columns, or null at the end.
    virtual CRow* Fetch() = 0;
    // Steps to the next row like Fetch and gives its first column as an integer in *pn,
    // without filling a row (for long runs of keys); false at the end.
    virtual bool FetchInt64(int64_t* pn) = 0;
    // Destroys the object.
    virtual void Release();
};

}  // namespace DBIpp
