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

#include "bench/clock.h"
#include "app/main_window_links.h"
#include "catalogue/checklist_browser.h"
#include "catalogue/folders.h"
#include "forms/application.h"

namespace {

class NoTarget final : public catalogue::BrowserTarget {
 public:
  void ShowAircraftName(const std::string&) override {}
  void ChooseChecklist(const std::string&, std::uint8_t) override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: pack_check_bench <folder that holds checklist\\>\n");
    return 2;
  }
  std::string appDir = argv[1];
  if (appDir.back() != '\\') appDir += '\\';
  forms::Application::Initialize(GetModuleHandleA(nullptr));

  catalogue::TFChecklists browser(std::make_unique<NoTarget>(), &app::ProbeItemFile);
  browser.Build(nullptr);
  const std::vector<std::string> aircraft = catalogue::ListAircraftFolders(catalogue::ChecklistRoot(appDir));
  double start = bench::NowMs();
  browser.FillChecklistTree(aircraft, appDir);
  const double fill = bench::NowMs() - start;

  std::size_t checklists = 0, marked = 0;
  for (auto top = browser.TreeView1.FirstChild(nullptr); top; top = browser.TreeView1.NextSibling(top))
    for (auto node = browser.TreeView1.FirstChild(top); node; node = browser.TreeView1.NextSibling(node)) ++checklists;

  // The yardstick: the longest pass of this machine without the check.
  double idlePass = 0;
  for (const double idleStart = bench::NowMs(); bench::NowMs() - idleStart < 2000;) {
    const double before = bench::NowMs();
    forms::Application::ProcessMessages();
    idlePass = std::max(idlePass, bench::NowMs() - before);
    Sleep(1);
  }

  start = bench::NowMs();
  browser.StartPackCheck();
  double firstMark = -1, longestPass = 0;
  int passes = 0, slowPasses = 0;
  while (!browser.PackCheckDone()) {
    const double before = bench::NowMs();
    forms::Application::ProcessMessages();
    const double pass = bench::NowMs() - before;
    longestPass = std::max(longestPass, pass);
    ++passes;
    if (pass > 2) ++slowPasses;
    // The pack's first checklist holds a stray file: its mark is the first.
    if (firstMark < 0 && browser.TreeView1.Mark(browser.TreeView1.FirstChild(nullptr)) != 0)
      firstMark = bench::NowMs() - start;
    Sleep(1);
  }
  const double check = bench::NowMs() - start;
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
