// The pack check on a big pack: the browser window as the program builds it,
// filled from the disk, then checked in the background with the sound
// library's own probe. Prints the fill's time, the check's time until every
// checklist is marked, the time to the first mark, and the longest the GUI
// thread spent on one message meanwhile.
//
//   pack_check_bench.exe <folder that holds checklist\>
//
// bench/catalogue/measure_pack_check.py lays out the pack and runs it under Wine.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "audio/probe.h"
#include "audio/win/acm_mp3.h"
#include "catalogue/checklist_browser.h"
#include "catalogue/folders.h"
#include "forms/application.h"

namespace {

double NowMs() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) * 1000.0 / frequency;
}

class NoTarget final : public catalogue::BrowserTarget {
 public:
  void ShowAircraftName(const std::string&) override {}
  void ChooseChecklist(const std::string&, std::uint8_t) override {}
};

catalogue::SoundCheck Probe(const std::string& path) {
  switch (audio::ProbeSoundFile(path.c_str(), audio::win::MakeAcmMp3Decoder)) {
    case audio::ProbeResult::Plays: return catalogue::SoundCheck::Plays;
    case audio::ProbeResult::CannotRead: return catalogue::SoundCheck::CannotRead;
    case audio::ProbeResult::Empty: return catalogue::SoundCheck::Empty;
    case audio::ProbeResult::NotSound: return catalogue::SoundCheck::NotSound;
    case audio::ProbeResult::Damaged: return catalogue::SoundCheck::Damaged;
  }
  return catalogue::SoundCheck::NotSound;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: pack_check_bench <folder that holds checklist\\>\n");
    return 2;
  }
  std::string appDir = argv[1];
  if (appDir.back() != '\\') appDir += '\\';
  forms::Application::Initialize(GetModuleHandleA(nullptr));

  catalogue::TFChecklists browser(std::make_unique<NoTarget>(), &Probe);
  browser.Build(nullptr);
  const std::vector<std::string> aircraft = catalogue::ListAircraftFolders(catalogue::ChecklistRoot(appDir));
  double start = NowMs();
  browser.FillChecklistTree(aircraft, appDir);
  const double fill = NowMs() - start;

  std::size_t checklists = 0, marked = 0;
  for (auto top = browser.TreeView1.FirstChild(nullptr); top; top = browser.TreeView1.NextSibling(top))
    for (auto node = browser.TreeView1.FirstChild(top); node; node = browser.TreeView1.NextSibling(node)) ++checklists;

  // The yardstick: the longest pass of this machine without the check.
  double idlePass = 0;
  for (const double idleStart = NowMs(); NowMs() - idleStart < 2000;) {
    const double before = NowMs();
    forms::Application::ProcessMessages();
    idlePass = std::max(idlePass, NowMs() - before);
    Sleep(1);
  }

  start = NowMs();
  browser.StartPackCheck();
  double firstMark = -1, longestPass = 0;
  int passes = 0, slowPasses = 0;
  while (!browser.PackCheckDone()) {
    const double before = NowMs();
    forms::Application::ProcessMessages();
    const double pass = NowMs() - before;
    longestPass = std::max(longestPass, pass);
    ++passes;
    if (pass > 2) ++slowPasses;
    // The pack's first checklist holds a stray file: its mark is the first.
    if (firstMark < 0 && browser.TreeView1.Mark(browser.TreeView1.FirstChild(nullptr)) != 0)
      firstMark = NowMs() - start;
    Sleep(1);
  }
  const double check = NowMs() - start;
  for (auto top = browser.TreeView1.FirstChild(nullptr); top; top = browser.TreeView1.NextSibling(top))
    if (browser.TreeView1.Mark(top) != 0) ++marked;

  std::printf("aircraft %zu, checklists %zu\n", aircraft.size(), checklists);
  std::printf("fill of the tree (GUI thread): %.0f ms\n", fill);
  std::printf("pack check, start to every checklist marked: %.0f ms (%.2f ms a checklist)\n", check,
              checklists ? check / static_cast<double>(checklists) : 0.0);
  std::printf("first mark after: %.0f ms\n", firstMark);
  std::printf(
      "longest GUI pass while the check ran: %.1f ms (without the check, in 2 s: %.1f ms); %d of %d passes over 2 ms\n",
      longestPass, idlePass, slowPasses, passes);
  std::printf("aircraft marked: %zu\n", marked);
  return 0;
}
