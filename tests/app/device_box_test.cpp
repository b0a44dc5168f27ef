// The main window's device box on a real combo box under Wine, with the sound
// library's list of devices given by the test: a device plugged in after
// start-up appears when the box is opened, and the chosen one stays selected.

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>

#include "app/device_box.h"
#include "audio/sound.h"
#include "audio/win/devices.h"
#include "forms/application.h"

namespace app {
namespace {

std::atomic<int> gListings{0};

// Speakers and a headset at start-up; a dock plugged in since, listed first.
std::vector<audio::win::DeviceEntry> Listing() {
  std::vector<audio::win::DeviceEntry> list = {{"No sound", "", L""}, {"Default", "", L""}};
  if (gListings.fetch_add(1) > 0) list.push_back({"Dock", "{dock}", L"{dock}"});
  list.push_back({"Speakers", "{speakers}", L"{speakers}"});
  list.push_back({"Headset", "{headset}", L"{headset}"});
  return list;
}

class TestForm : public forms::Form {};

TEST(DeviceBox, OpeningTheBoxShowsDevicesPluggedInSinceAndKeepsTheChoice) {
  if (!forms::Application::Handle()) forms::Application::Initialize(GetModuleHandleA(nullptr));
  audio::win::SetDeviceLister(&Listing);
  TestForm form;
  forms::Form::Layout layout;
  layout.className = "DeviceBoxTestForm";
  layout.clientWidth = 200;
  layout.clientHeight = 60;
  form.Create(layout, forms::Application::Handle());
  forms::ComboBox box;
  box.Create(form, form, {8, 8, 150, 120}, "Select audio device");
  DeviceBox devices(form, box);
  devices.Fill();
  ASSERT_EQ(box.ItemCount(), 4);
  // The pilot picks the headset (the silent device stands in for it).
  box.SetItemIndex(3);
  ASSERT_TRUE(SoundInit(0, 44100, 0, nullptr, nullptr));
  devices.Picked(3);

  SendMessageA(box.Handle(), CB_SHOWDROPDOWN, TRUE, 0);
  const DWORD start = GetTickCount();
  while (box.ItemCount() != 5 && GetTickCount() - start < 10000) {
    forms::Application::ProcessMessages();
    Sleep(1);
  }
  SendMessageA(box.Handle(), CB_SHOWDROPDOWN, FALSE, 0);
  ASSERT_EQ(box.ItemCount(), 5) << "the dock is listed";
  EXPECT_EQ(box.Item(2), "Dock");
  EXPECT_EQ(box.ItemIndex(), 4) << "the headset, moved on by the dock, is still the choice";
  EXPECT_EQ(box.Text(), "Headset");
  SoundFree();
  audio::win::SetDeviceLister(nullptr);
}

}  // namespace
}  // namespace app
