// The tray icon's operations on real windows under Wine: the record the shell
// gets, the owner window hidden and brought back, and which mouse messages
// on the icon restore.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "app/tray.h"
#include "forms/application.h"

namespace app {
namespace {

class TrayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!forms::Application::Handle()) forms::Application::Initialize(GetModuleHandleA(nullptr));
  }
  void SetUp() override {
    owner_ = CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_CAPTION | WS_MINIMIZEBOX | WS_VISIBLE, 50, 50, 100,
                             60, nullptr, nullptr, nullptr, nullptr);
    main_ = CreateWindowExA(0, "STATIC", "main", WS_POPUP | WS_CAPTION | WS_VISIBLE, 60, 60, 120, 80, owner_, nullptr,
                            nullptr, nullptr);
    ASSERT_TRUE(owner_ && main_);
  }
  void TearDown() override {
    NOTIFYICONDATAA record = TrayIconDeleteRecord(main_);
    Shell_NotifyIconA(NIM_DELETE, &record);
    DestroyWindow(main_);
    DestroyWindow(owner_);
  }
  HWND owner_ = nullptr, main_ = nullptr;
};

TEST_F(TrayTest, RecordsCarryTheFirstRecordLayout) {
  HICON icon = forms::Application::Icon();
  const NOTIFYICONDATAA add = TrayIconAddRecord(main_, icon);
  EXPECT_EQ(add.cbSize, sizeof(void*) == 4 ? 88u : 104u);
  EXPECT_EQ(add.hWnd, main_);
  EXPECT_EQ(add.uID, 1u);
  EXPECT_EQ(add.uFlags, 7u);
  EXPECT_EQ(add.uCallbackMessage, 0x0401u);
  EXPECT_EQ(add.hIcon, icon);
  EXPECT_STREQ(add.szTip, "Parlanta");

  const NOTIFYICONDATAA remove = TrayIconDeleteRecord(main_);
  NOTIFYICONDATAA want{};
  want.cbSize = add.cbSize;
  want.hWnd = main_;
  want.uID = 1;
  EXPECT_EQ(std::memcmp(&remove, &want, sizeof(want)), 0) << "only size, window and id";
}

TEST_F(TrayTest, MinimiseHidesTheOwnerAndRestoreBringsItBackNormal) {
  for (int round = 0; round < 2; ++round) {  // a second time adds the same icon again
    ShowWindow(owner_, SW_MINIMIZE);
    MinimizeToTray(main_);
    EXPECT_FALSE(IsWindowVisible(owner_));
    NOTIFYICONDATAA again = TrayIconAddRecord(main_, forms::Application::Icon());
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &again)) << "the icon with id 1 is already there";

    RestoreFromTray(main_);
    EXPECT_TRUE(IsWindowVisible(owner_));
    EXPECT_FALSE(IsIconic(owner_));
    EXPECT_TRUE(IsWindowVisible(main_));
    NOTIFYICONDATAA gone = TrayIconDeleteRecord(main_);
    EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &gone)) << "the icon was removed";
  }
}

TEST_F(TrayTest, WindowWithoutOwnerIsLeftAsItIs) {
  HWND alone = CreateWindowExA(0, "STATIC", "alone", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                               nullptr);
  MinimizeToTray(alone);
  EXPECT_TRUE(IsWindowVisible(alone));
  RestoreFromTray(alone);
  EXPECT_TRUE(IsWindowVisible(alone));
  DestroyWindow(alone);
}

TEST(TrayMessage, OnlyALeftButtonPressRestores) {
  struct Case {
    LPARAM lParam;
    bool restores;
  };
  const Case cases[] = {
      {WM_LBUTTONDOWN, true},     {WM_LBUTTONUP, false},  {WM_LBUTTONDBLCLK, false}, {WM_RBUTTONDOWN, false},
      {WM_RBUTTONUP, false},      {WM_MOUSEMOVE, false},  {WM_MBUTTONDOWN, false},   {0, false},
      {0x00010201, true},  // the upper half is not looked at
  };
  for (const Case& c : cases) EXPECT_EQ(TrayMessageRestores(c.lParam), c.restores) << std::hex << c.lParam;
}

}  // namespace
}  // namespace app
