// Benchmark of the simulator link against the test server (run under Wine or
// Windows): the round trip of one batch (a checklist title: two writes, one
// message), to a server in another process and to one on another thread of
// this process; and, once, how long the calling thread is held when the server
// never answers (the link's bound is 10 x (2000 + 100) ms).
//
// Usage: simlink_bench.exe [--rounds N] [--no-hang]

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "simlink/checklist_name.h"
#include "simlink/sim_link.h"
#include "tools/simserver/server_window.h"

namespace {

using simlink::SimLinkCode;

double NowMs() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::string ServerProgram() {
  std::string path = SIMSERVER_EXE;
  if (!path.empty() && path[0] == '/') {
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    path = "Z:" + path;
  }
  return path;
}

class ServerProcess {
 public:
  explicit ServerProcess(const std::string& options) {
    char folder[MAX_PATH] = {};
    GetTempPathA(sizeof folder, folder);
    char file[MAX_PATH] = {};
    GetTempFileNameA(folder, "slb", 0, file);
    log = file;
    std::string command = "\"" + ServerProgram() + "\" --log \"" + log + "\" " + options;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
      CloseHandle(info.hThread);
      process = info.hProcess;
    }
    for (int i = 0; process && i < 500 && !FindWindowA("UIPCMAIN", nullptr); ++i) Sleep(20);
  }
  ~ServerProcess() {
    if (process) {
      HWND window = FindWindowA("UIPCMAIN", nullptr);
      if (window) PostMessageA(window, WM_CLOSE, 0, 0);
      if (WaitForSingleObject(process, 5000) != WAIT_OBJECT_0) TerminateProcess(process, 99);
      CloseHandle(process);
    }
    DeleteFileA(log.c_str());
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;
  bool Started() const { return process != nullptr && FindWindowA("UIPCMAIN", nullptr) != nullptr; }

 private:
  std::string log;
  HANDLE process = nullptr;
};

void Report(const char* what, std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  auto at = [&](double q) { return samples[static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1))]; };
  std::printf("%-34s n=%zu  median %.1f us  p10 %.1f  p90 %.1f  p99 %.1f  min %.1f  max %.1f us\n", what,
              samples.size(), 1000 * at(0.5), 1000 * at(0.1), 1000 * at(0.9), 1000 * at(0.99), 1000 * samples.front(),
              1000 * samples.back());
}

bool MeasureRoundTrips(const char* what, int rounds) {
  SimLinkCode code = SimLinkCode::kOk;
  const double openStart = NowMs();
  if (!simlink::SimLinkOpen(0, code)) {
    std::printf("%s: open failed: %s\n", what, std::string(simlink::SimLinkErrorText(code)).c_str());
    return false;
  }
  std::printf("%-34s %.1f ms (handshake and its pause)\n", "open", NowMs() - openStart);
  std::vector<double> titles;
  std::vector<double> reads;
  for (int i = 0; i < rounds; ++i) {
    double start = NowMs();
    simlink::SendChecklistName("Before Takeoff");
    titles.push_back(NowMs() - start);
    std::uint32_t version = 0;
    std::uint32_t sim = 0;
    start = NowMs();
    simlink::SimLinkRead(0x3304, 4, &version, code);
    simlink::SimLinkRead(0x3308, 4, &sim, code);
    simlink::SimLinkProcess(code);
    reads.push_back(NowMs() - start);
  }
  simlink::SimLinkClose();
  Report((std::string(what) + ", title batch").c_str(), titles);
  Report((std::string(what) + ", two reads").c_str(), reads);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 1000;
  bool hang = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
    if (std::strcmp(argv[i], "--no-hang") == 0) hang = false;
  }

  {
    ServerProcess server("--seconds 300");
    if (!server.Started()) {
      std::printf("cannot start %s\n", ServerProgram().c_str());
      return 1;
    }
    MeasureRoundTrips("server process", rounds);
  }
  {
    simserver::ServerConfig config;
    config.seconds = 0;
    simserver::ServerThread server(config);
    if (server.Start()) MeasureRoundTrips("server thread", rounds);
  }
  if (hang) {
    ServerProcess server("--seconds 120 --delay 600000 --after 1");
    SimLinkCode code = SimLinkCode::kOk;
    if (!server.Started() || !simlink::SimLinkOpen(0, code)) return 1;
    const double start = NowMs();
    simlink::SendChecklistName("Before Takeoff");
    const double held = NowMs() - start;
    simlink::SimLinkClose();
    std::printf("%-34s %.0f ms (bound 21000 ms)\n", "held by a server that never answers", held);
  }
  return 0;
}
