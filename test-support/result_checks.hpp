// Readable test checks on Result values: a wrong outcome fails the test instead of tripping an assert.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/result.hpp"

namespace tasks_core {

// The error of a result that should have failed; when it succeeded, the test fails and the error
// returned matches nothing a test expects.
template <class T>
CoreError failure_of(const Result<T>& result) {
  if (result.ok()) {
    ADD_FAILURE() << "expected a failure, but the call succeeded";
    return CoreError::internal("<the call succeeded>");
  }
  return result.error();
}

// The value of a result that should have succeeded; when it failed, the test fails naming the
// error and a default value comes back.
template <class T>
T ok_value(const Result<T>& result) {
  if (!result.ok()) {
    ADD_FAILURE() << "unexpected failure: " << result.error();
    return T{};
  }
  return result.value();
}

}  // namespace tasks_core
