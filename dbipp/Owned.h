#pragma once
// Owning pointers for the driver's result sets and prepared statements, which are given
// back with Release() rather than deleted:
//
//     DBIpp::CSthPtr p(oDbh.Prepare("select ..."));
#include <memory>

#include "dbipp/Result.h"
#include "dbipp/Sth.h"

namespace DBIpp {

struct CReleaser {
    template <class T>
    void operator()(T* p) const
    {
        if (p)
            p->Release();
    }
};

using CResultPtr = std::unique_ptr<CResult, CReleaser>;
using CSthPtr = std::unique_ptr<CSth, CReleaser>;

}  // namespace DBIpp
