// Times a GUI program's start: from CreateProcess to the moment a top-level
// window of the given class is visible, then closes it (WM_CLOSE) and waits
// for its end. One line per run: "<milliseconds>".
//
//   startup_timer.exe <program> <window class> [runs]
//
// The program starts in its own folder (its checklist tree and settings.ini
// lie beside it). Run by bench/app/measure_startup.py under Wine.

#include <windows.h>
// Not in the lean Windows headers.
#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/clock.h"
#include "forms/handles.h"

namespace {

struct Found {
  DWORD process;
  const char* cls;
  HWND window = nullptr;
};

BOOL CALLBACK FindVisible(HWND hwnd, LPARAM param) {
  auto* found = reinterpret_cast<Found*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  char name[128] = {};
  GetClassNameA(hwnd, name, sizeof name);
  if (pid == found->process && lstrcmpiA(name, found->cls) == 0 && IsWindowVisible(hwnd)) {
    found->window = hwnd;
    return FALSE;
  }
  return TRUE;
}

// Milliseconds to the visible window, or a negative number when it never came.
double TimeOneStart(const std::string& program, const char* cls) {
  std::string folder = program.substr(0, program.find_last_of("\\/") + 1);
  std::string commandLine = "\"" + program + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  const double start = bench::NowMs();
  if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &info))
    return -1;
  const forms::KernelHandle process(info.hProcess), thread(info.hThread);
  Found found{info.dwProcessId, cls};
  double visibleAt = -1;
  while (bench::NowMs() - start < 60000) {
    EnumWindows(&FindVisible, reinterpret_cast<LPARAM>(&found));
    if (found.window) {
      visibleAt = bench::NowMs() - start;
      break;
    }
    if (WaitForSingleObject(process.get(), 1) == WAIT_OBJECT_0) break;
  }
  if (found.window) PostMessageA(found.window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.get(), 20000) != WAIT_OBJECT_0) TerminateProcess(process.get(), 1);
  return visibleAt;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: startup_timer <program> <window class> [runs]\n");
    return 2;
  }
  timeBeginPeriod(1);
  const int runs = argc > 3 ? std::atoi(argv[3]) : 1;
  for (int i = 0; i < runs; ++i) std::printf("%.1f\n", TimeOneStart(argv[1], argv[2]));
  timeEndPeriod(1);
  return 0;
}
