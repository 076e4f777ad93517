#pragma once
// A value or an error message: every host and shell operation can fail and says so.
#include <string>
#include <utility>
#include <variant>

namespace velmo {

struct Error {
  std::string message;
};

struct Unit {};

template <class T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(Error error) : v_(std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  const T& value() const { return std::get<0>(v_); }
  T& value() { return std::get<0>(v_); }
  const T& operator*() const { return value(); }
  const T* operator->() const { return &value(); }
  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

using Status = Result<Unit>;
inline Status ok() { return Unit{}; }
inline Error fail(std::string message) { return Error{std::move(message)}; }

}  // namespace velmo
