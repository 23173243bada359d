// A small result type: commands and file operations report failure as a sentence that reaches
// the page unchanged, with a code (error_code.hpp) the page decides on.
#pragma once

#include "error_code.hpp"

#include <string>
#include <utility>
#include <variant>

namespace pennaloft {

struct Error {
    std::string message;
    ErrorCode code = ErrorCode::io_error;
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::move(value)) {}
    Result(Error error) : m_state(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(m_state); }
    explicit operator bool() const { return ok(); }

    T& value() { return std::get<T>(m_state); }
    const T& value() const { return std::get<T>(m_state); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }

    const Error& error() const { return std::get<Error>(m_state); }

private:
    std::variant<T, Error> m_state;
};

struct Done {};
using Status = Result<Done>;

inline Status done() { return Done{}; }

} // namespace pennaloft

// Returns early from the enclosing function with the error of a failed Result.
#define PENNALOFT_TRY(expression)                         \
    do {                                                  \
        auto&& pennaloft_try_result_ = (expression);      \
        if (!pennaloft_try_result_.ok())                  \
            return pennaloft_try_result_.error();         \
    } while (false)
