#pragma once
// The application's own failure: a message text meant for the user.
#include <stdexcept>
#include <string>

class vhExStd : public std::runtime_error {
public:
    explicit vhExStd(const std::string& text) : std::runtime_error(text) {}
};
