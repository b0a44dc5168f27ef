#pragma once
// Helpers for the tests that open the real link against the test server's
// window on a thread of this process.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "simlink/sim_link.h"
#include "tools/simserver/server_window.h"

namespace simlink {

inline simserver::ServerConfig ServerWith(std::string windowClass = "UIPCMAIN") {
  simserver::ServerConfig config;
  config.windowClass = std::move(windowClass);
  config.seconds = 0;
  return config;
}

class LinkTest : public ::testing::Test {
 protected:
  ~LinkTest() override {
    SimLinkClose();
    if (server) server->Stop();
  }

  // Starts a server; the link is opened by the test.
  void StartServer(const simserver::ServerConfig& config) {
    server = std::make_unique<simserver::ServerThread>(config);
    ASSERT_TRUE(server->Start());
  }

  // Starts a default server and opens the link against it.
  void OpenLink() {
    StartServer(ServerWith());
    SimLinkCode code = SimLinkCode::kBadData;
    ASSERT_TRUE(SimLinkOpen(0, code));
    ASSERT_EQ(code, SimLinkCode::kOk);
    server->ClearLines();
  }

  // The server's log lines of the kinds that matter here (reads and writes).
  std::vector<std::string> Requests() const {
    std::vector<std::string> requests;
    for (const std::string& line : server->Lines()) {
      if (line.rfind("read ", 0) == 0 || line.rfind("write ", 0) == 0) requests.push_back(line);
    }
    return requests;
  }

  std::unique_ptr<simserver::ServerThread> server;
};

}  // namespace simlink
