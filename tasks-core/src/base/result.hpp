// Result<T>: a value or a CoreError, the return type of every core operation that can fail.
#pragma once

#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/error.hpp"

namespace tasks_core {

// Holds exactly one of a T or a CoreError. Callers test ok() before calling value() or error(),
// and [[nodiscard]] makes the compiler warn when a returned Result is dropped.
template <class T>
class [[nodiscard]] Result {
  // With T equal to CoreError both alternatives would have the same type, so no constructor could
  // say which one it fills and ok() could not tell success from failure.
  static_assert(!std::is_same_v<std::remove_cv_t<T>, CoreError>, "Result<CoreError> is ambiguous");

 public:
  Result(const T& value) : state_(std::in_place_index<0>, value) {}
  Result(T&& value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(const CoreError& error) : state_(std::in_place_index<1>, error) {}
  Result(CoreError&& error) : state_(std::in_place_index<1>, std::move(error)) {}
  // Converting constructor for anything T can be built from, such as a string literal for
  // Result<std::string>. The constraints leave T, CoreError and Result itself to the exact
  // overloads above, so an error never lands in the value slot.
  template <class U>
  requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, T> &&
           !std::is_same_v<std::remove_cvref_t<U>, CoreError> && !std::is_same_v<std::remove_cvref_t<U>, Result>)
      Result(U&& value)
      : state_(std::in_place_index<0>, T(std::forward<U>(value))) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // The asserts only hold in builds without NDEBUG; without them, std::get on the wrong
  // alternative throws std::bad_variant_access.
  T& value() & {
    assert(ok());
    return std::get<0>(state_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(state_);
  }
  // Moves the value out of an rvalue, so std::move(r).value() leaves r holding a moved-from T.
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(state_));
  }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const CoreError& error() const& {
    assert(!ok());
    return std::get<1>(state_);
  }
  CoreError&& error() && {
    assert(!ok());
    return std::get<1>(std::move(state_));
  }

  // Returns a copy of the value, or the fallback converted to T when this holds an error.
  template <class U>
  T value_or(U&& fallback) const& {
    return ok() ? value() : static_cast<T>(std::forward<U>(fallback));
  }

 private:
  // Index 0 is the value and index 1 is the error; ok() reads only the index.
  std::variant<T, CoreError> state_;
};

// For operations with no value. A default-constructed Result is success, and only the CoreError
// constructors set failed_.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(const CoreError& error) : error_(error), failed_(true) {}
  Result(CoreError&& error) : error_(std::move(error)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const CoreError& error() const& {
    assert(failed_);
    return error_;
  }
  CoreError&& error() && {
    assert(failed_);
    return std::move(error_);
  }

 private:
  // Stays default-constructed on success, so error() only has meaning while failed_ is true.
  CoreError error_{};
  bool failed_ = false;
};

using Status = Result<void>;

}  // namespace tasks_core
