/*
 * Carries either a success value or an error text through return values, so a caller tests ok()
 * before it reads either side. An error climbs through functions with different value types by way
 * of failure(), which fits the return type of each of them.
 */
#pragma once
// A value or an error text. Commands, tools and most helpers answer one of these:
// the error text goes to the caller unchanged.

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace varnok {

struct Failure {
    std::string text;
};

inline Failure fail(std::string text) { return Failure{std::move(text)}; }

template <class T>
class [[nodiscard]] Result {
public:
    // Alternatives are picked by index, since with T = std::string both sides have the same type
    // and a choice by type would be ambiguous.
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure.text)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // Call only after ok() answered false; on a success std::get throws std::bad_variant_access.
    const std::string& error() const { return std::get<1>(state_); }
    Failure failure() const { return Failure{error()}; }

private:
    std::variant<T, std::string> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : error_(std::move(failure.text)) {}

    // No error text means success, so `return {}` is an ok result.
    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return *error_; }
    Failure failure() const { return Failure{*error_}; }

private:
    std::optional<std::string> error_;
};

}  // namespace varnok
