#pragma once

#include "store/StoreError.h"

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace hmr {

// What an operation of the core came to: its value, or the store error that
// stopped it. The core hands it back and shows nothing; the window and the
// command line decide what to show. StoreResult<> carries no value.
template <typename T = void> class [[nodiscard]] StoreResult
{
public:
    StoreResult(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    StoreResult(StoreError error) : m_state(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    const T& value() const& { return std::get<0>(m_state); }
    T& value() & { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }

    // Only when !ok().
    const StoreError& error() const { return std::get<1>(m_state); }

    // The value, or the error thrown as StoreFailure: for the store's own
    // building blocks, which report by throwing within a larger operation.
    T valueOrThrow() &&
    {
        if (!ok())
            throw StoreFailure(error());
        return std::get<0>(std::move(m_state));
    }

private:
    std::variant<T, StoreError> m_state;
};

template <> class [[nodiscard]] StoreResult<void>
{
public:
    StoreResult() = default;
    StoreResult(StoreError error) : m_error(std::move(error)) {}

    bool ok() const { return !m_error; }
    explicit operator bool() const { return ok(); }

    // Only when !ok().
    const StoreError& error() const { return *m_error; }
    // The error, or nothing, for an outcome that keeps it beside the work
    // done before it.
    const std::optional<StoreError>& failure() const { return m_error; }

    // Throws the error as StoreFailure, as valueOrThrow does.
    void valueOrThrow() const
    {
        if (m_error)
            throw StoreFailure(*m_error);
    }

private:
    std::optional<StoreError> m_error;
};

// Runs work, which reports failures by throwing StoreFailure as the store's
// classes do, and gives what it came to: its value, or the failure.
template <typename Work>
auto CatchStoreFailure(Work&& work) -> StoreResult<std::invoke_result_t<Work&>>
{
    using Value = std::invoke_result_t<Work&>;
    try {
        if constexpr (std::is_void_v<Value>) {
            work();
            return {};
        } else {
            return StoreResult<Value>(work());
        }
    } catch (const StoreFailure& failure) {
        return failure.error();
    }
}

} // namespace hmr
