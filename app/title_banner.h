#pragma once
// Win32 only. The title on screen ("Show titles on screen"): when a checklist
// starts, a banner with its title appears near the top centre of the monitor
// the simulator is on (the foreground window's), stays about four seconds and
// fades; a newer title replaces it at once. It never takes the focus or the
// keyboard, lets clicks through to what lies beneath, stays above other
// windows, and is drawn at its monitor's DPI. Its window text is the title, so
// assistive tools can read it. It belongs to no other window of the program,
// so it shows also while the program sits in the notification area.
// Placement and timing: title_banner_layout.h. GUI thread only.

#include <windows.h>

#include <cstdint>
#include <string>

#include "forms/handles.h"

namespace app {

class TitleBanner {
 public:
  static constexpr const char* kClassName = "TTitleBanner";

  TitleBanner() = default;
  ~TitleBanner();
  TitleBanner(const TitleBanner&) = delete;
  TitleBanner& operator=(const TitleBanner&) = delete;

  // Off hides a banner that is showing.
  void Enable(bool on);
  bool Enabled() const { return enabled_; }
  // With the option on, shows the title (making the window the first time).
  void Show(const std::string& title);
  HWND Handle() const { return window_.get(); }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  bool MakeWindow();
  void Place();
  void Paint();
  void Tick(UINT_PTR timer);
  void Hide();

  bool enabled_ = false;
  forms::WindowHandle window_;
  bool perMonitorDpi_ = false;  // the window was made per-monitor DPI aware
  forms::FontHandle font_;
  unsigned fontDpi_ = 0;
  std::string title_;
  std::uint32_t shownAt_ = 0;
};

}  // namespace app
