// A server that never answers: every send times out, the batch is dropped and
// no destination is written. Takes the link's whole patience (about 21 s).

#include <gtest/gtest.h>

#include "simlink/sim_link.h"
#include "tests/simlink/server_fixture.h"

namespace simlink {
namespace {

TEST_F(LinkTest, ServerThatNeverAnswersTimesOutAllTries) {
  OpenLink();
  simserver::ServerConfig config = ServerWith();
  config.delayMs = 10 * 60 * 1000;
  server->SetConfig(config);

  std::uint32_t version = 0x11111111;
  SimLinkCode code = SimLinkCode::kOk;
  ASSERT_TRUE(SimLinkRead(0x3304, 4, &version, code));
  EXPECT_FALSE(SimLinkProcess(code));
  EXPECT_EQ(code, SimLinkCode::kTimedOut) << SimLinkErrorText(code);
  EXPECT_EQ(version, 0x11111111u);
  EXPECT_FALSE(SimLinkProcess(code));
  EXPECT_EQ(code, SimLinkCode::kNothingQueued);
  // Stopping the server ends its wait; a late batch finds the link closed.
  SimLinkClose();
  server->Stop();
  EXPECT_EQ(version, 0x11111111u);
}

}  // namespace
}  // namespace simlink
