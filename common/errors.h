#pragma once

#include <exception>
#include <string>

// The programs' errors (the editor's, the launcher's, the window layer's): a
// message, shown by the application's error box.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

class EIniFileException : public Exception {
 public:
  using Exception::Exception;
};
