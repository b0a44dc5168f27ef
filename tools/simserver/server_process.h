#pragma once
// Win32 only. The test server as a process of its own, the way the tests of
// the link's options and the benchmarks drive it: started with options and a
// log file of its own, and ended (its window closed, then the process
// terminated if it does not go) at the latest when the object goes. The
// thread that made the object uses it.

#include <windows.h>

#include <string>
#include <vector>

#include "forms/handles.h"

namespace simserver {

// A path of the build, as Wine's drive Z: sees it where it is a Unix path.
std::string WindowsPath(std::string path);

class ServerProcess {
 public:
  // Starts `program` with `--log <a new temporary file> options`.
  ServerProcess(const std::string& program, const std::string& options);
  ~ServerProcess() { End(); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // The process was created.
  bool Started() const { return static_cast<bool>(process_); }
  // The server's window, once it has logged "ready <class>"; else null.
  HWND Window() const;
  // Waits until the window exists.
  bool WaitForWindow(DWORD ms) const;

  std::vector<std::string> Lines() const;
  // Waits until a line of the log starts with `prefix`.
  bool WaitForLine(const std::string& prefix, DWORD ms = 15000) const;
  // The exit code once it has ended by itself, or -1.
  long WaitForExit(DWORD ms) const;

  // Closes its window (the simulator quits), waits for the process to end
  // (terminating it after 5 s) and for the window to be gone, and deletes the
  // log.
  void End();

 private:
  std::string log_;
  forms::KernelHandle process_;
};

}  // namespace simserver
