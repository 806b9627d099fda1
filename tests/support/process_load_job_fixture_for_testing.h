/*
 * Runs single load jobs directly through ProcessLoadJob and gathers what they leave behind: the
 * job's result, the reported messages, the media calls and the record files in the store. SetUp
 * points the store at the temporary home and installs the fixture's own port and media objects. A
 * test then sets the media fields, calls Load, and reads back the outcome. TearDown uninstalls
 * both objects, which the fixture owns.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/files/path.h"
#include "core/settings/settings_registry.h"
#include "core/threads/wait_interface.h"
#include "dictation/list/dictation_list.h"
#include "dictation/load/media_services.h"
#include "dictation/load/process_load_job.h"
#include "dictation/queue/load_job.h"
#include "dictation/queue/load_queue.h"
#include "dictation/record/dictation.h"
#include "dictation/record/store_settings.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/load_port_for_testing.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"

// For tests of the dictation load job: a media layer that answers from its fields, and a fixture
// that loads files into a temporary store.
namespace tarvel::test {

// The video layer of a test: answers from its fields and extracts audio with ffmpeg.
class MediaServicesForTesting : public DictationMediaServices {
 public:
  bool IsVideoFile(const char*) override { return videoContent; }
  bool EnsureFfmpeg(LWaitInterface*) override { return ffmpegPresent; }
  bool OpenVideo(LWaitInterface* wait, const char* path) override {
    opened.push_back(path);
    // With `opens` false and `refusal` empty the file is refused silently. With "is damaged" the
    // message reads "<path>" in quotes followed by is damaged.
    if (!opens && !refusal.empty())
      wait->ReportMessage(("\"" + std::string(path) + "\" " + refusal).c_str());
    return opens;
  }
  bool HasPicture(const char*) override { return hasPicture; }
  bool HoldsNoSound(const char*) override { return noSound; }
  int Probe(LWaitInterface*, const char*) override {
    ++probes;
    return 0;
  }
  // Counts the attempt before deciding its outcome, so failed extractions are counted too. Returns
  // 0 on success and 2 on failure, whether `extracts` forbids it or ffmpeg itself fails.
  int ExtractAudio(LWaitInterface* wait, const char* media, const char* wav) override {
    ++extractions;
    if (!extracts) {
      wait->ReportMessage("no audio stream");
      return 2;
    }
    return RunFfmpeg({"-i", media, "-c:a", "pcm_s16le", "-f", "wav", wav}) ? 0 : 2;
  }
  bool videoContent = false;  // every file's content counts as video
  bool ffmpegPresent = true;
  bool opens = true;
  std::string refusal;  // why a picture does not open, reported after its path
  bool hasPicture = true;
  bool extracts = true;
  bool noSound = false;
  std::vector<std::string> opened;
  int probes = 0;
  int extractions = 0;
};

// The load job against a temporary store, a recording port and the media layer above.
class ProcessLoadJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpStoreFoldersForTesting();
    snprintf(StoreSettings::Instance().dataRoot, kPathSize, "%s", TempHome().c_str());
    StoreSettings::Instance().BuildFileTypes();
    SettingsRegistry::SetUserString("Settings", "autospecialproc", "3");
    SettingsRegistry::SetUserString("Settings", "VolumeBoost", "0");
    SetLoadPort(&port);
    DictationMediaServices::Install(&media);
  }
  void TearDown() override {
    // The queue is stopped before the port and the media layer are taken away, so that no job
    // still running in it uses them. Both are members and die with the fixture.
    LoadQueue::Instance().StopAndWait();
    LoadQueue::Instance().SetPort(nullptr);
    DictationMediaServices::Install(nullptr);
    runloop::Main().ResetForTesting();
  }

  // Runs the job on the calling thread, not through the queue, and delivers the port's messages
  // before returning. The wait's log and the port's messages tell of this load alone, while the
  // counters and `opened` in `media` add up over several loads.
  int Load(const std::string& path, bool deleteAfter = false) {
    LoadJob job;
    snprintf(job.filePath, sizeof job.filePath, "%s", path.c_str());
    job.deleteAfterLoad = deleteAfter;
    wait.log.clear();
    port.messages.clear();
    const int result = ProcessLoadJob(&wait, job);
    port.Deliver();
    return result;
  }

  // Reads the folder into a fresh list on each call, and sorts the paths so that expectations do
  // not depend on the list's order.
  std::vector<std::string> Records() {
    DictationList list;
    list.LoadFromFolder(kCurrentFolderMode);
    std::vector<std::string> paths;
    for (Dictation* record = list.head; record; record = record->next)
      paths.push_back(record->path);
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  // Drops the last four characters: "00000012.dat" gives "00000012".
  static std::string Base(const std::string& dat) { return dat.substr(0, dat.size() - 4); }

  // Picks the text between each "message:" and the next ';' and ends it with '|': "message:no
  // audio stream;" gives "no audio stream|". Other log entries are skipped.
  std::string Messages() const {
    std::string out;
    for (size_t at = 0; (at = wait.log.find("message:", at)) != std::string::npos;) {
      const size_t end = wait.log.find(';', at);
      out += wait.log.substr(at + 8, end - at - 8) + "|";
      at = end;
    }
    return out;
  }

  LoadPortForTesting port;
  RecordingWaitForTesting wait;
  MediaServicesForTesting media;
};

}  // namespace tarvel::test
