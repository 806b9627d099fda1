#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow/dialog/main_dialog_parts.h"

namespace tarvel::test {

// Doubles of the transfer subsystem's threads and of the controller manager for main-window
// tests: each call is recorded in one shared log ("intake stop", "status wait", "controllers
// detach" ...). Installs itself for its lifetime. `onStatusThreadMade` runs when the status thread
// is made, the last step before the window's queue workers start; `onIntakeThreadMade` when the
// intake thread is made (and would start its first pass). The intake thread made next answers
// `intakeUnendedWaits` waits for its end with "still running" before it ends.
class RecordingWorkers : public LTransferThreads {
 public:
  class Thread : public LTransferThread {
   public:
    Thread(std::vector<std::string>* log, std::string name, int unendedWaits = 0)
        : log_(log), name_(std::move(name)), unendedWaits_(unendedWaits) {}
    ~Thread() override { Note("deleted"); }
    void SetNotifyTarget(LDefaultWait* target) override {
      Note(target ? "notify set" : "notify cleared");
    }
    void RequestStop() override { Note("stop"); }
    bool WaitForEnd(int) override {
      Note("wait");
      return unendedWaits_-- <= 0;
    }
    void SetPriority(int priority) override { Note("priority " + std::to_string(priority)); }

   private:
    void Note(const std::string& what) { log_->push_back(name_ + " " + what); }
    std::vector<std::string>* log_;
    std::string name_;
    int unendedWaits_;
  };

  class Controllers : public LInpDevManager {
   public:
    explicit Controllers(std::vector<std::string>* log) : log_(log) {}
    void Stop() override { log_->push_back("controllers stop"); }
    void LoadSettings(LInpDevManagerListener*) override { log_->push_back("controllers load"); }
    void UpdateStatus(LStatusBar*, int part) override {
      log_->push_back("controllers status " + std::to_string(part));
    }
    void StartDeviceNotifications(LWindow*, uint32_t command) override {
      log_->push_back("controllers notify " + std::to_string(command));
    }
    void Detach() override { log_->push_back("controllers detach"); }
    void Rescan() override { log_->push_back("controllers rescan"); }

   private:
    std::vector<std::string>* log_;
  };

  RecordingWorkers() {
    Install(this);
    current_ = this;
    LInpDevManager::InstallMaker(
        [] { return std::unique_ptr<LInpDevManager>(new Controllers(&current_->log)); });
  }
  ~RecordingWorkers() override {
    Install(nullptr);
    LInpDevManager::InstallMaker(nullptr);
    current_ = nullptr;
  }

  std::unique_ptr<LTransferThread> MakeIntakeThread() override {
    log.push_back("intake made");
    if (onIntakeThreadMade)
      onIntakeThreadMade();
    return std::make_unique<Thread>(&log, "intake", intakeUnendedWaits);
  }
  std::unique_ptr<LTransferThread> MakeStatusThread() override {
    log.push_back("status made");
    if (onStatusThreadMade)
      onStatusThreadMade();
    return std::make_unique<Thread>(&log, "status");
  }

  std::vector<std::string> log;
  std::function<void()> onStatusThreadMade;
  std::function<void()> onIntakeThreadMade;
  int intakeUnendedWaits = 0;

 private:
  static inline RecordingWorkers* current_ = nullptr;
};

}  // namespace tarvel::test
