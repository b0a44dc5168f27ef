// The names on the wire, the fixed texts, and the checklist title's buffer.

#include <gtest/gtest.h>

#include <string>

#include "simlink/checklist_name.h"
#include "simlink/result_codes.h"
#include "simlink/wire.h"

namespace simlink {
namespace {

TEST(AreaName, IsUpperCaseHexOfTheProcessIdWithoutLeadingZeros) {
  EXPECT_STREQ(AreaName(0x1A2C).data(), "FsasmLib:IPC:1A2C:1");
  EXPECT_STREQ(AreaName(0x10).data(), "FsasmLib:IPC:10:1");
  EXPECT_STREQ(AreaName(0xFFFFFFFF).data(), "FsasmLib:IPC:FFFFFFFF:1");
}

TEST(SimLinkErrorText, GivesTheFixedTextOfEachCode) {
  EXPECT_EQ(SimLinkErrorTexts.size(), 16u);
  EXPECT_EQ(SimLinkErrorText(SimLinkCode::kOk), "Okay");
  EXPECT_EQ(SimLinkErrorText(SimLinkCode::kNothingQueued), "Call cannot execute: no requests accumulated");
  EXPECT_EQ(SimLinkErrorText(SimLinkCode::kQueueFull),
            "Read or Write request cannot be added, memory for Process is full");
  EXPECT_EQ(SimLinkErrorText(static_cast<SimLinkCode>(16)), "");
  EXPECT_EQ(SimLinkSimNames[0], "Any");
  EXPECT_EQ(SimLinkSimNames[6], "FS2002");
}

struct NameCase {
  const char* name;
  std::string title;
  std::uint32_t bytesSent;
};

class FillChecklistNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(FillChecklistNameTest, SendsTheTitleCutTo127CharactersAndAZeroByte) {
  ChecklistNameBuffer buffer;
  buffer.fill('x');
  const NameCase& c = GetParam();

  const std::uint32_t sent = FillChecklistName(c.title, buffer);

  EXPECT_EQ(sent, c.bytesSent);
  EXPECT_EQ(std::string(buffer.data(), sent - 1), c.title.substr(0, sent - 1));
  for (std::size_t i = sent - 1; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '\0') << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(Titles, FillChecklistNameTest,
                         ::testing::Values(NameCase{"Empty", "", 1}, NameCase{"BeforeTakeoff", "Before Takeoff", 15},
                                           NameCase{"EightBit",
                                                    "\xDC"
                                                    "bersicht \xE9t\xE9",
                                                    14},
                                           NameCase{"Longest", std::string(127, 'L'), 128},
                                           NameCase{"OneTooLong", std::string(128, 'L'), 128},
                                           NameCase{"FillsTheBuffer", std::string(1024, 'B'), 128},
                                           NameCase{"LongerThanTheBuffer", std::string(5000, 'C'), 128}),
                         [](const auto& info) { return std::string(info.param.name); });

// Lead bytes of Shift-JIS (code page 932): each starts a two-byte character,
// whose second byte may fall in the same ranges.
std::size_t ShiftJisCharacter(unsigned char first) noexcept {
  return (first >= 0x81 && first <= 0x9F) || (first >= 0xE0 && first <= 0xFC) ? 2 : 1;
}

struct CutCase {
  const char* name;
  std::string title;
  CharacterLength length;
  std::uint32_t bytesSent;
};

class CharacterCutTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(CharacterCutTest, TitlesAreCutBetweenCharactersOfTheCodePage) {
  const CutCase& c = GetParam();
  ChecklistNameBuffer buffer;
  const std::uint32_t sent = FillChecklistName(c.title, buffer, c.length);
  EXPECT_EQ(sent, c.bytesSent);
  EXPECT_EQ(std::string(buffer.data()), c.title.substr(0, c.bytesSent - 1));
}

const std::string kKana = "\x82\xA0";       // one Shift-JIS character
const std::string kLookAlike = "\x82\x82";  // its second byte is a lead byte's value too
const std::string kEuro = "\xE2\x82\xAC";   // UTF-8

INSTANTIATE_TEST_SUITE_P(
    CodePages, CharacterCutTest,
    ::testing::Values(
        CutCase{"DoubleByteAcrossTheLimit", std::string(126, 'A') + kKana, ShiftJisCharacter, 127},
        CutCase{"DoubleByteEndingAtTheLimit", std::string(125, 'A') + kKana + "B", ShiftJisCharacter, 128},
        CutCase{"OnlyDoubleBytes",
                [] {
                  std::string t;
                  for (int i = 0; i < 64; ++i) t += kKana;
                  return t;
                }(),
                ShiftJisCharacter, 127},
        CutCase{"TrailBytesThatLookLikeLeadBytes",
                "AA" +
                    [] {
                      std::string t;
                      for (int i = 0; i < 63; ++i) t += kLookAlike;
                      return t;
                    }(),
                ShiftJisCharacter, 127},
        CutCase{"OddStartTrailLookAlikes",
                "A" +
                    [] {
                      std::string t;
                      for (int i = 0; i < 64; ++i) t += kLookAlike;
                      return t;
                    }(),
                ShiftJisCharacter, 128},
        CutCase{"LeadByteCutShortByTheEnd", "AB\x82", ShiftJisCharacter, 4},
        CutCase{"SingleByteCodePageKeeps127", std::string(126, 'A') + kKana, SingleByteCharacter, 128},
        CutCase{"Utf8TwoBytesAcrossTheLimit", std::string(126, 'A') + "\xC3\xA9", Utf8Character, 127},
        CutCase{"Utf8ThreeBytesAcrossTheLimit", std::string(125, 'A') + kEuro, Utf8Character, 126},
        CutCase{"Utf8ThreeBytesEndingAtTheLimit", std::string(124, 'A') + kEuro + "B", Utf8Character, 128},
        CutCase{"Utf8FourBytes", std::string(124, 'A') + "\xF0\x9F\x9B\xA9", Utf8Character, 125}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace simlink
