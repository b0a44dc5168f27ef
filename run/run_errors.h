#pragma once
// The exceptions a checklist run raises. Portable; GUI thread only.

#include <stdexcept>

#include "forms/errors.h"

namespace run {

// Ends the handling of the current window message without any report: the
// sequencer raises it once a checklist it started has returned, the player when
// the program closes. It is the form layer's own, not derived from
// std::exception, so that a generic `catch (const std::exception&)` never
// swallows it on its way to the message dispatcher, which catches it by name
// and stays silent.
using SilentAbort = forms::SilentAbort;

// A next-checklist press that would move the 8-bit run position past 255. The
// dispatcher shows what() in the framework's standard error box.
class RangeCheckError : public std::runtime_error {
 public:
  RangeCheckError() : std::runtime_error("Range check error") {}
};

}  // namespace run
