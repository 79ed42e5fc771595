/*
 * Release destroys a prepared statement itself, through its virtual destructor.
 */
#include "dbipp/Sth.h"

namespace DBIpp {

CSth::~CSth() = default;

void CSth::Release()
{
    delete this;
}

}  // namespace DBIpp
