#pragma once
// A checklist run on a real Win32 message queue: a message-only window whose
// procedure hands WM_HOTKEY to ChecklistRun::HotkeyMessage and swallows
// SilentAbort, as the main window's dispatcher does; passes sleep for real and
// pump with PeekMessageA/DispatchMessageA. Scripted presses are posted to the
// window at chosen passes, so they arrive nested through DispatchMessageA.
// The sound library is a stand-in whose streams last a fixed number of passes.
// Used by the Wine tests and by the benchmark.

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "forms/handles.h"
#include "run/checklist_run.h"
#include "run/win32_system_host.h"

namespace run {

class Win32PumpHost : public run::Win32SystemHost {
 public:
  static constexpr std::uint32_t kNextItem = 0xC10A;
  static constexpr std::uint32_t kNextChecklist = 0xC10B;
  static constexpr hotkeys::HotkeyIds kIds{0xC10A, 0xC10B};

  Win32PumpHost(run::RunState& state, std::string appDir) : state_(state), appDir_(std::move(appDir)) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &Win32PumpHost::WindowProc;
    windowClass.hInstance = ::GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "ParlantaRunPumpTest";
    ::RegisterClassA(&windowClass);  // a second host finds it registered already
    window_.reset(::CreateWindowExA(0, "ParlantaRunPumpTest", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    windowClass.hInstance, nullptr));
    ::SetWindowLongPtrA(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  Win32PumpHost(const Win32PumpHost&) = delete;
  Win32PumpHost& operator=(const Win32PumpHost&) = delete;

  void Attach(run::ChecklistRun& run) { run_ = &run; }
  HWND Window() const { return window_.get(); }

  void PostHotkeyAt(long pass, std::uint32_t id) { presses_.emplace(pass, id); }
  void CloseAt(long pass) { closeAt_ = pass; }
  // Hands a press in from the top, as the program's message loop would.
  void Press(std::uint32_t id) {
    ::PostMessageA(window_.get(), WM_HOTKEY, id, 0);
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageA(&message);
    }
  }

  // --- RunHost ---------------------------------------------------------
  void ProcessMessages() override {
    ++passes;
    if (passes == closeAt_) state_.AppClosing = true;
    auto [first, last] = presses_.equal_range(passes);
    for (auto it = first; it != last; ++it) ::PostMessageA(window_.get(), WM_HOTKEY, it->second, 0);
    presses_.erase(first, last);
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageA(&message);
    }
    if (run_->ActivationDepth() > maxActivationDepth) maxActivationDepth = run_->ActivationDepth();
  }
  std::string SelectedAircraft() override { return "A320"; }
  std::string AppDir() override { return appDir_; }
  void ShowTitle(const std::string& title) override {
    titles.push_back(title);
    // How deep the GUI thread's stack has grown at this activation's start.
    volatile char marker = 0;
    const auto address = reinterpret_cast<std::uintptr_t>(&marker);
    if (stackTop == 0) stackTop = address;
    if (stackLow == 0 || address < stackLow) stackLow = address;
  }
  int VolumePosition() override { return 100; }
  void SendChecklistName(const std::string&) override {}
  run::StreamHandle SoundStreamCreateFile(const std::string& path) override {
    const run::StreamHandle handle = nextStream_++;
    streamStart_[handle] = passes;
    played.push_back(path);
    return handle;
  }
  void SoundChannelSetAttributes(run::StreamHandle, int, int, int) override {}
  void SoundChannelPlay(run::StreamHandle, bool) override {}
  std::int64_t SoundChannelGetPosition(run::StreamHandle stream) override {
    const auto it = streamStart_.find(stream);
    if (it == streamStart_.end()) return 0;
    const std::int64_t position = passes - it->second;
    return position < itemPasses ? position : itemPasses;
  }
  std::int64_t SoundChannelGetLength(run::StreamHandle stream) override {
    return streamStart_.count(stream) != 0 ? itemPasses : 0;
  }
  void SoundStreamFree(run::StreamHandle stream) override {
    if (streamStart_.erase(stream) == 0) ++badFrees;
  }

  long passes = 0;
  std::int64_t itemPasses = 3;
  int maxActivationDepth = 0;
  int silentAborts = 0;
  int badFrees = 0;
  std::vector<std::string> errors;
  std::vector<std::string> titles;
  std::vector<std::string> played;
  std::uintptr_t stackTop = 0;
  std::uintptr_t stackLow = 0;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* host = reinterpret_cast<Win32PumpHost*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message == WM_HOTKEY && host != nullptr) {
      // No exception may leave a window procedure.
      try {
        host->run_->HotkeyMessage(static_cast<std::uint32_t>(wParam), kIds);
      } catch (const forms::SilentAbort&) {
        ++host->silentAborts;
      } catch (const std::exception& error) {
        host->errors.push_back(error.what());
      } catch (...) {
        host->errors.push_back("unknown");
      }
      return 0;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
  }

  run::RunState& state_;
  std::string appDir_;
  run::ChecklistRun* run_ = nullptr;
  forms::WindowHandle window_;
  std::multimap<long, std::uint32_t> presses_;
  long closeAt_ = -1;
  std::map<run::StreamHandle, long> streamStart_;
  run::StreamHandle nextStream_ = 1;
};

// A folder tree under the temporary folder, removed again at the end.
class TempTree {
 public:
  TempTree() {
    char base[MAX_PATH];
    ::GetTempPathA(MAX_PATH, base);
    root_ = std::string(base) + "parlanta-run-" + std::to_string(::GetCurrentProcessId()) + "\\";
    ::CreateDirectoryA(root_.c_str(), nullptr);
  }
  ~TempTree() {
    for (auto it = files_.rbegin(); it != files_.rend(); ++it) ::DeleteFileA(it->c_str());
    for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) ::RemoveDirectoryA(it->c_str());
    ::RemoveDirectoryA(root_.c_str());
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& Root() const { return root_; }  // ends in a backslash
  std::string Folder(const std::string& below) {
    std::string path = root_;
    std::size_t start = 0;
    while (start <= below.size()) {
      const std::size_t end = below.find('\\', start);
      path += below.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (::CreateDirectoryA(path.c_str(), nullptr)) folders_.push_back(path);
      if (end == std::string::npos) break;
      path += "\\";
      start = end + 1;
    }
    return path;
  }
  std::string File(const std::string& below) {
    const std::string path = root_ + below;
    if (forms::FileHandle(
            ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)))
      files_.push_back(path);
    return path;
  }

 private:
  std::string root_;
  std::vector<std::string> files_;
  std::vector<std::string> folders_;
};

}  // namespace run
