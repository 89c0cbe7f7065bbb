// Result types of the core: a value or an error text, in the spirit of std::expected
// (which clang 14 on libstdc++ 12 lacks). Errors are created where they are detected.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace kesta::base {

// The error of a failed operation: a text for the user (UTF-8), such as the system's
// error text of a failed write, or a message from a folder's message table.
struct Error
{
    std::string message;
};

template<class T>
class [[nodiscard]] Result
{
public:
    Result(T value) : m_data(std::in_place_index<0>, std::move(value)) { }
    Result(Error error) : m_data(std::in_place_index<1>, std::move(error)) { }

    bool ok() const { return m_data.index() == 0; }
    explicit operator bool() const { return ok(); }
    T &value() { return std::get<0>(m_data); }
    const T &value() const { return std::get<0>(m_data); }
    T &operator*() { return value(); }
    const T &operator*() const { return value(); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }
    const Error &error() const { return std::get<1>(m_data); }

private:
    std::variant<T, Error> m_data;
};

// The result of an operation that yields nothing but success or an error.
class [[nodiscard]] Status
{
public:
    Status() = default;
    Status(Error error) : m_failed(true), m_error(std::move(error)) { }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const Error &error() const { return m_error; }

private:
    bool m_failed = false;
    Error m_error;
};

} // namespace kesta::base
