#pragma once

namespace DBIpp {

class CRow;

// A result set. It starts before the first row; the caller releases it.
class CResult {
public:
    CResult() = default;
    CResult(const CResult&) = delete;
    CResult& operator=(const CResult&) = delete;
    virtual ~CResult();

    // The next row, or null at the end. The row belongs to the result set and is
    // refilled by the next call.
    virtual CRow* Fetch() = 0;
    // Rows fetched so far.
    virtual int Rows() const = 0;
    // Destroys the object.
    virtual void Release();
};

}  // namespace DBIpp
