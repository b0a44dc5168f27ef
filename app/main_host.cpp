#include "app/main_host.h"

#include "app/main_form.h"
#include "audio/sound.h"
#include "forms/application.h"

namespace app {

void MainRunHost::ProcessMessages() { forms::Application::ProcessMessages(); }

// The window may be gone while activations beneath its last message unwind:
// each use of a control checks that it still exists.
std::string MainRunHost::SelectedAircraft() { return form_.CBFolder.Alive() ? form_.SelectedAircraft() : ""; }

std::string MainRunHost::AppDir() { return form_.AppDir(); }

void MainRunHost::ShowTitle(const std::string& title) {
  if (form_.Alive()) form_.ShowChecklistTitle(title);
  form_.Banner().Show(title);
}

int MainRunHost::VolumePosition() { return form_.TBVolume.Alive() ? form_.TBVolume.Position() : 100; }

// Hands the title to the link thread: the first item sounds at once, whatever
// the simulator does.
void MainRunHost::SendChecklistName(const std::string& title) { form_.SimLink().ChecklistStarting(title); }

run::StreamHandle MainRunHost::SoundStreamCreateFile(const std::string& path) {
  return ::SoundStreamCreateFile(false, path.c_str(), 0, 0, 0);
}

void MainRunHost::SoundChannelSetAttributes(run::StreamHandle stream, int rate, int volume, int pan) {
  ::SoundChannelSetAttributes(stream, rate, volume, pan);
}

void MainRunHost::SoundChannelPlay(run::StreamHandle stream, bool restart) { ::SoundChannelPlay(stream, restart); }

std::int64_t MainRunHost::SoundChannelGetPosition(run::StreamHandle stream) {
  return ::SoundChannelGetPosition(stream);
}

std::int64_t MainRunHost::SoundChannelGetLength(run::StreamHandle stream) { return ::SoundChannelGetLength(stream); }

void MainRunHost::SoundStreamFree(run::StreamHandle stream) { ::SoundStreamFree(stream); }

void MainLinkObserver::LinkChanged(bool connected) {
  form_.State().SimConnected = connected;
  if (form_.Alive()) form_.SetText(connected ? TFormMain::kConnectedCaption : TFormMain::kCaption);
}

void MainLinkObserver::PrivilegeRefused() { box_.Show(forms::Application::Title(), kPrivilegeText); }

}  // namespace app
