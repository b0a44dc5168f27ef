// The test server as its own process, the way end-to-end tests drive it:
// command-line options, the log file, and how it stops.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simlink/checklist_name.h"
#include "simlink/sim_link.h"
#include "tools/simserver/server_process.h"

namespace simlink {
namespace {

bool Contains(const std::vector<std::string>& lines, const std::string& wanted) {
  for (const auto& line : lines) {
    if (line == wanted) return true;
  }
  return false;
}

// A server process that is ended, at the latest, when the test ends.
class ServerProcess : public simserver::ServerProcess {
 public:
  explicit ServerProcess(const std::string& options) : simserver::ServerProcess(SIMSERVER_EXE, options) {}
};

TEST(SimServerProcess, ServesALinkLogsTheTitleAndStopsOnClose) {
  ServerProcess server("--seconds 60");
  ASSERT_TRUE(server.Started()) << SIMSERVER_EXE;
  ASSERT_TRUE(server.WaitForLine("ready UIPCMAIN"));

  SimLinkCode code = SimLinkCode::kOk;
  ASSERT_TRUE(SimLinkOpen(0, code)) << SimLinkErrorText(code);
  SendChecklistName("Before Takeoff");
  SimLinkClose();
  PostMessageA(FindWindowA("UIPCMAIN", nullptr), WM_CLOSE, 0, 0);

  EXPECT_EQ(server.WaitForExit(10000), 0);
  const std::vector<std::string> lines = server.Lines();
  EXPECT_TRUE(Contains(lines, "write 0x330A 2 EC03"));
  EXPECT_TRUE(Contains(lines, "write 0x3380 15 4265666F72652054616B656F666600"));
  EXPECT_TRUE(Contains(lines, "write 0x32FA 2 0300"));
  EXPECT_TRUE(Contains(lines, "reply 2 1"));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "stop");
}

TEST(SimServerProcess, StopsByItselfWhenItsTimeIsUp) {
  ServerProcess server("--seconds 1 --delay 60000");
  ASSERT_TRUE(server.Started());
  EXPECT_EQ(server.WaitForExit(15000), 0);
  EXPECT_EQ(server.Lines().back(), "stop");
}

TEST(SimServerProcess, RefusesUnknownOptions) {
  ServerProcess server("--colour blue");
  ASSERT_TRUE(server.Started());
  EXPECT_EQ(server.WaitForExit(15000), 2);
}

struct OptionCase {
  const char* name;
  const char* options;
  std::int32_t requestedSim;
  SimLinkCode expected;
};

class SimServerOptionsTest : public ::testing::TestWithParam<OptionCase> {
 protected:
  ~SimServerOptionsTest() override { SimLinkClose(); }
};

TEST_P(SimServerOptionsTest, OptionsShapeWhatTheLinkSees) {
  const OptionCase& c = GetParam();
  ServerProcess server(std::string("--seconds 30 ") + c.options);
  ASSERT_TRUE(server.Started());
  ASSERT_TRUE(server.WaitForLine("ready"));
  SimLinkCode code = SimLinkCode::kOk;
  SimLinkOpen(c.requestedSim, code);
  EXPECT_EQ(code, c.expected) << SimLinkErrorText(code);
}

INSTANTIATE_TEST_SUITE_P(
    Options, SimServerOptionsTest,
    ::testing::Values(OptionCase{"OldServerByFallback", "--class FS98MAIN --server-version 0x19980004", 0,
                                 SimLinkCode::kNoSimOnServer},
                      OptionCase{"OtherSimulator", "--sim 6", 5, SimLinkCode::kWrongSimulator},
                      OptionCase{"SimWordWithoutMark", "--sim-word 0x00000005", 0, SimLinkCode::kWrongServer},
                      OptionCase{"VersionsOnThirdRound", "--zero-versions 2 --sim 6", 6, SimLinkCode::kOk},
                      OptionCase{"ReplyZero", "--reply 0", 0, SimLinkCode::kBadData},
                      OptionCase{"CorruptAfterHandshake", "--corrupt size --after 1", 0, SimLinkCode::kOk},
                      OptionCase{"Corrupt", "--corrupt end-marker", 0, SimLinkCode::kBadData}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace simlink
