#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace kestrova {

// Why a store operation failed, in words fit for one line of output.
struct StoreError
{
    QString message;

    friend bool operator==(const StoreError &, const StoreError &) = default;
};

// The value of an operation that can fail: either a T or a StoreError.
template <typename T>
class Result
{
public:
    Result(T value) : m_state(std::move(value)) {}
    Result(StoreError error) : m_state(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(m_state); }
    explicit operator bool() const { return ok(); }

    const T &value() const & { return std::get<T>(m_state); }
    T &value() & { return std::get<T>(m_state); }
    // By value, so that `for (auto &x : f().value())` does not dangle.
    T value() && { return std::get<T>(std::move(m_state)); }
    // The value, or the fallback when the operation failed ("a failed fetch counts as no records").
    T valueOr(T fallback) const { return ok() ? value() : std::move(fallback); }
    const StoreError &error() const { return std::get<StoreError>(m_state); }

private:
    std::variant<T, StoreError> m_state;
};

// Outcome of a save: empty on success, otherwise what went wrong.
using SaveError = std::optional<StoreError>;

} // namespace kestrova
