#pragma once
// One physical press of a hotkey is one press. A held key (a HOTAS button
// mapped to a key often is held) repeats its hotkey many times a second, and
// the system's no-repeat flag is not honoured everywhere (Wine accepts it and
// ignores it). A press counts only when the hotkey's key has been seen up
// between the last counted press and this one; the caller looks at the key
// after each counted press until it is up (KeySeen).
//
// Times are the system's 32-bit millisecond ticks, and a press's time is the
// tick at which the system posted it (GetMessageTime), not the one at which it
// is handled: repeats that waited in the queue while the program was busy stay
// repeats, even when the key was let go before they were handled.
//
// Portable; GUI thread only (no locks).

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace hotkeys {

class RepeatFilter {
 public:
  // A key held down and seen down this long after the hotkey's last press
  // (counted or not) is taken as let go: the system that honours the no-repeat
  // flag sends no repeats, and a key whose release went unseen (the key state
  // of another desktop) must not stay dead. Longer than the longest delay
  // before a keyboard's first repeat (1 s).
  static constexpr std::uint32_t kUnseenReleaseMs = 1500;

  // A press of the hotkey with this id, posted at pressTick. True when it counts.
  bool Press(std::uint32_t id, std::uint32_t pressTick);
  // The hotkey's key was looked at, at tick: up, or (down) still held.
  void KeySeen(std::uint32_t id, bool down, std::uint32_t tick);
  // The hotkeys whose key is to be looked at.
  std::vector<std::uint32_t> Watched() const;
  // Forgets every hotkey (the ids or their keys have changed).
  void Clear() { hotkeys_.clear(); }

 private:
  struct Hotkey {
    bool counted = false;                  // a press of it has counted
    std::uint32_t lastPress = 0;           // tick of its last press, counted or not
    std::optional<std::uint32_t> upSince;  // first tick its key was seen up after the last counted press
  };
  std::map<std::uint32_t, Hotkey> hotkeys_;
};

}  // namespace hotkeys
