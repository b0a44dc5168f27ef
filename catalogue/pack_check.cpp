#include "catalogue/pack_check.h"

#include <utility>

namespace catalogue {

PackCheck::PackCheck(std::vector<Checklist> checklists, Disk disk, std::function<void()> reportsWaiting)
    : checklists_(std::move(checklists)), disk_(std::move(disk)), reportsWaiting_(std::move(reportsWaiting)),
      thread_([this] { Run(); }) {}

PackCheck::~PackCheck() {
  RequestStop();
  if (thread_.joinable()) thread_.join();
}

std::vector<PackCheck::Report> PackCheck::TakeReports() {
  std::lock_guard lock(mutex_);
  told_ = false;
  return std::exchange(waiting_, {});
}

void PackCheck::Deliver(Report report) {
  std::lock_guard lock(mutex_);
  waiting_.push_back(std::move(report));
  if (!told_) {
    told_ = true;
    reportsWaiting_();
  }
}

void PackCheck::Run() noexcept {
  // Nothing may leave a thread's entry; a check that fails (out of memory)
  // just ends, and the checklists not yet looked at stay unmarked.
  try {
    for (std::size_t i = 0; i < checklists_.size() && !stop_; ++i) {
      const Checklist& checklist = checklists_[i];
      const FolderListing listing = disk_.list(checklist.folder);
      if (stop_) break;
      Report report;
      report.checklist = i;
      report.report = CheckChecklist(listing, checklist.folderName, checklist.ownsOtherFiles,
                                     [&](const std::string& fileName) {
                                       // Stopping: the report is thrown away, so open nothing more.
                                       if (stop_) return SoundCheck::Plays;
                                       return disk_.probe(checklist.folder + "\\" + fileName);
                                     });
      if (stop_) break;
      Deliver(std::move(report));
    }
  } catch (...) {
  }
  finished_ = true;
}

}  // namespace catalogue
