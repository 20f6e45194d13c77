#pragma once

#include <exception>
#include <string>

namespace tessaro::test {

// The message of the exception Call raises ("" when none).
template <typename F>
std::string MessageOf(F&& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

}  // namespace tessaro::test
