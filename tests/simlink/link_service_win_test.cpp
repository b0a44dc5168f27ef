// The service the program uses, over the real link and the Win32 glue: its
// window gets the link thread's reports and the look-up timer through this
// thread's message queue, against the test server's window on another thread.

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "simlink/link_service_win.h"
#include "simlink/sim_link.h"
#include "tests/simlink/server_fixture.h"

namespace simlink {
namespace {

class RecordingObserver final : public LinkObserver {
 public:
  std::vector<std::string> log;
  void LinkChanged(bool connected) override { log.push_back(connected ? "connected" : "plain"); }
  void PrivilegeRefused() override { log.push_back("refused"); }
};

// Handles this thread's messages until the condition holds (or a long time
// has passed, which fails the test).
bool PumpUntil(const std::function<bool()>& condition) {
  for (int waited = 0; waited < 20000; ++waited) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    if (condition()) return true;
    Sleep(1);
  }
  return false;
}

bool Logged(const simserver::ServerThread& server, const std::string& line) {
  for (const std::string& each : server.Lines()) {
    if (each == line) return true;
  }
  return false;
}

TEST(LinkService, FollowsAServerThatStartsLaterQuitsAndComesBack) {
  RecordingObserver observer;
  auto service = std::make_unique<SimLinkService>(observer, 20);
  EXPECT_FALSE(service->Connect());

  auto server = std::make_unique<simserver::ServerThread>(ServerWith());
  ASSERT_TRUE(server->Start());
  ASSERT_TRUE(PumpUntil([&] { return !observer.log.empty(); })) << "found by the timer";
  EXPECT_EQ(observer.log, (std::vector<std::string>{"connected"}));

  service->ChecklistStarting("Before Takeoff");
  ASSERT_TRUE(PumpUntil([&] { return Logged(*server, "write 0x32FA 2 0300"); }));
  EXPECT_TRUE(Logged(*server, "write 0x3380 15 4265666F72652054616B656F666600"));

  server->Stop();
  service->ChecklistStarting("Taxi");
  EXPECT_EQ(observer.log.back(), "plain") << "noticed by the checklist start itself";

  server = std::make_unique<simserver::ServerThread>(ServerWith("FS98MAIN"));
  ASSERT_TRUE(server->Start());
  ASSERT_TRUE(PumpUntil([&] { return observer.log.size() == 3; }));
  EXPECT_EQ(observer.log.back(), "connected");
  service.reset();
  EXPECT_FALSE(SimLinkIsOpen()) << "the service's end closes the link";
  EXPECT_EQ(observer.log.size(), 3u);
}

}  // namespace
}  // namespace simlink
