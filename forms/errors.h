#pragma once
// Errors that end the handling of one window message. The window procedure of
// every form catches them where it hands a message in (forms/window.cpp):
// SilentAbort silently, anything derived from std::exception with the
// standard error box (its text, the application title as caption).

#include <stdexcept>
#include <string>

namespace forms {

// Ends the current message's handling without any report: the checklist run
// raises it once a checklist it started has returned, and when the program
// closes. Deliberately not a std::exception, so that no generic
// `catch (const std::exception&)` on the way up swallows it.
struct SilentAbort {};

// Text that is not optionally signed decimal where an integer is required.
class ConversionError : public std::runtime_error {
 public:
  explicit ConversionError(const std::string& text)
      : std::runtime_error("'" + text + "' is not a valid integer value") {}
};

// A value outside the range the operation allows: a next-checklist press or a
// browser click that would move the 8-bit run position past 255, a device box
// with no entry selected. Its text is the standard error box's.
class RangeCheckError : public std::runtime_error {
 public:
  RangeCheckError() : std::runtime_error("Range check error") {}
};

// A settings write that did not reach the file.
class FileWriteError : public std::runtime_error {
 public:
  explicit FileWriteError(const std::string& path) : std::runtime_error("Unable to write to " + path) {}
};

}  // namespace forms
