#pragma once
// What the checklist run reaches of the program: the message loop, the main
// window's aircraft box, title label and volume bar, the title banner, the
// simulator link and the sound library. GUI thread only.

#include "app/notice_box.h"
#include "run/win32_system_host.h"
#include "simlink/link_follower.h"

namespace app {

class TFormMain;

// What the simulator link tells the main window: the caption and SimConnected
// follow a link it found or lost by itself, and a privilege refusal is said
// once in a plain box, which may come up while a checklist runs and so must
// not hold the GUI thread. GUI thread only.
class MainLinkObserver final : public simlink::LinkObserver {
 public:
  static constexpr const char* kPrivilegeText =
      "The simulator runs as administrator: start Parlanta as administrator too to show titles in it.";

  explicit MainLinkObserver(TFormMain& form) : form_(form) {}
  void LinkChanged(bool connected) override;
  void PrivilegeRefused() override;

 private:
  TFormMain& form_;
  NoticeBox box_;
};

class MainRunHost final : public run::Win32SystemHost {
 public:
  explicit MainRunHost(TFormMain& form) : form_(form) {}

  void ProcessMessages() override;
  std::string SelectedAircraft() override;
  std::string AppDir() override;
  void ShowTitle(const std::string& title) override;
  int VolumePosition() override;
  void SendChecklistName(const std::string& title) override;

  run::StreamHandle SoundStreamCreateFile(const std::string& path) override;
  void SoundChannelSetAttributes(run::StreamHandle stream, int rate, int volume, int pan) override;
  void SoundChannelPlay(run::StreamHandle stream, bool restart) override;
  std::int64_t SoundChannelGetPosition(run::StreamHandle stream) override;
  std::int64_t SoundChannelGetLength(run::StreamHandle stream) override;
  void SoundStreamFree(run::StreamHandle stream) override;

 private:
  TFormMain& form_;
};

}  // namespace app
