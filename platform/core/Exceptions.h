// The exception family the program raises; every one carries its message text.
#pragma once

#include <stdexcept>
#include <string>

namespace tessaro {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }
    void SetMessage(std::string message) { message_ = std::move(message); }

private:
    std::string message_;
};

// A broken internal rule (the VCL's Assert failure).
class EAssertionFailed : public Exception {
public:
    using Exception::Exception;
};

// An index outside a list.
class EListError : public Exception {
public:
    using Exception::Exception;
};

// A text that does not convert to a number ("'abc' is not a valid integer value").
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A fatal condition inside a conversion job.
class FFmpegException : public Exception {
public:
    using Exception::Exception;
};

// Raises EAssertionFailed with Message when Condition is false.
inline void Assert(bool condition, const std::string& message)
{
    if (!condition)
        throw EAssertionFailed(message);
}

}  // namespace tessaro
