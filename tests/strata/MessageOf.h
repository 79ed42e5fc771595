#pragma once
// The message of the library exception fn raises, so a test can compare it byte for byte.
#include <string>

#include "strata/Exceptions.h"

template <class Fn>
std::string MessageOf(Fn fn) {
    try {
        fn();
    } catch (const Strata::CException& e) {
        return e.what();
    }
    return "<no exception>";
}
