// What start-up makes of the saved volume.

#include <gtest/gtest.h>

#include "app/volume_setting.h"

namespace app {
namespace {

TEST(StoredVolume, DecimalFrom0To100ElseTheDefault100) {
  struct Case {
    const char* text;
    int want;
  };
  const Case cases[] = {
      {"40", 40},   {"0", 0},     {"100", 100},         {"+7", 7},    {"-0", 0},
      {"", 100},    {"101", 100}, {"-1", 100},          {"abc", 100}, {" 40", 100},
      {"40 ", 100}, {"4O", 100},  {"99999999999", 100},
  };
  for (const Case& c : cases) EXPECT_EQ(StoredVolume(c.text), c.want) << '"' << c.text << '"';
}

}  // namespace
}  // namespace app
