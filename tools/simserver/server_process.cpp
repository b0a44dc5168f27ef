#include "tools/simserver/server_process.h"

#include <fstream>

namespace simserver {
namespace {

std::string TempLogPath() {
  char folder[MAX_PATH] = {};
  char file[MAX_PATH] = {};
  GetTempPathA(sizeof folder, folder);
  GetTempFileNameA(folder, "sls", 0, file);
  return file;
}

}  // namespace

std::string WindowsPath(std::string path) {
  if (path.empty() || path[0] != '/') return path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return "Z:" + path;
}

ServerProcess::ServerProcess(const std::string& program, const std::string& options) : log_(TempLogPath()) {
  std::string command = "\"" + WindowsPath(program) + "\" --log \"" + log_ + "\" " + options;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    CloseHandle(info.hThread);
    process_.reset(info.hProcess);
  }
}

HWND ServerProcess::Window() const {
  // The class is the server's option; it names it in its "ready" line.
  for (const std::string& line : Lines()) {
    if (line.rfind("ready ", 0) == 0) return FindWindowA(line.substr(6).c_str(), nullptr);
  }
  return nullptr;
}

bool ServerProcess::WaitForWindow(DWORD ms) const {
  const DWORD start = GetTickCount();
  while (Started() && !Window()) {
    if (GetTickCount() - start >= ms) return false;
    Sleep(20);
  }
  return Started();
}

std::vector<std::string> ServerProcess::Lines() const {
  std::vector<std::string> lines;
  std::ifstream in(log_);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool ServerProcess::WaitForLine(const std::string& prefix, DWORD ms) const {
  const DWORD start = GetTickCount();
  while (true) {
    for (const auto& line : Lines()) {
      if (line.rfind(prefix, 0) == 0) return true;
    }
    if (GetTickCount() - start >= ms) return false;
    Sleep(20);
  }
}

long ServerProcess::WaitForExit(DWORD ms) const {
  if (!process_ || WaitForSingleObject(process_.get(), ms) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(process_.get(), &code);
  return static_cast<long>(code);
}

void ServerProcess::End() {
  if (!process_) return;
  HWND window = Window();
  if (window) PostMessageA(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process_.get(), 5000) != WAIT_OBJECT_0) {
    TerminateProcess(process_.get(), 99);
    WaitForSingleObject(process_.get(), 5000);
  }
  process_.reset();
  for (int i = 0; window && i < 500 && IsWindow(window); ++i) Sleep(10);
  DeleteFileA(log_.c_str());
}

}  // namespace simserver
