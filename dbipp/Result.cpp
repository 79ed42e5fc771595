/*
 * Release deletes the object itself, through the virtual destructor.
 */
#include "dbipp/Result.h"

namespace DBIpp {

CResult::~CResult() = default;

void CResult::Release()
{
    delete this;
}

}  // namespace DBIpp
