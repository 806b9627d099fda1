// The main window's dictation list over a data folder of 5000 records (key file, notes and a
// tenth of a second of sound each): the refresh that loads the records, lists them, sorts and
// checks every record's place in the list (after a first listing that wrote them); and the
// selection of one row after another (the
// previous notes saved, the next record's notes, sound and position loaded). Reports
// milliseconds per operation.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "dictation/record/store_settings.h"
#include "tests/support/dictation_list_window_for_testing.h"

namespace {

constexpr int kRecords = 5000;

using tarvel::test::DictationListWindow;

// A folder of its own for the settings, the records and the temporary files, so that a run
// touches no user's files.
std::string MakeBenchHome() {
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarvel-list-bench-XXXXXX";
  if (!mkdtemp(pattern.data()))
    return {};
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
    setenv(name, pattern.c_str(), 1);
  const std::string current = pattern + "/current";
  mkdir(current.c_str(), 0700);
  snprintf(StoreSettings::Instance().currentFolder, sizeof StoreSettings::Instance().currentFolder,
           "%s", current.c_str());
  return pattern;
}

// A mono 16-bit WAV of `frames` silent frames at 8000 Hz.
std::string SilentWav(uint32_t frames) {
  auto le = [](std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
      out += static_cast<char>(value >> (8 * i) & 0xFF);
  };
  std::string wav = "RIFF";
  le(wav, 36 + frames * 2, 4);
  wav += "WAVEfmt ";
  le(wav, 16, 4);
  le(wav, 1, 2);
  le(wav, 1, 2);
  le(wav, 8000, 4);
  le(wav, 16000, 4);
  le(wav, 2, 2);
  le(wav, 16, 2);
  wav += "data";
  le(wav, frames * 2, 4);
  wav.append(frames * 2, '\0');
  return wav;
}

// The window with the folder's records written once.
DictationListWindow& Window() {
  static DictationListWindow* window = [] {
    MakeBenchHome();
    auto* made = new DictationListWindow();
    const std::string wav = SilentWav(800);
    for (int i = 1; i <= kRecords; ++i) {
      const std::string notes =
          "<Tag0>client " + std::to_string(i % 97) + "</Tag0>\nNotes of " + std::to_string(i);
      const std::string dat =
          made->AddRecord(i,
                          {{"name", "Dictation " + std::to_string((i * 7919) % kRecords)},
                           {"priority", std::to_string(i % 101)},
                           {"sendername", "Sender " + std::to_string(i % 13)},
                           {"loadfiledate", std::to_string(1700000000 + i)}},
                          &notes);
      tarvel::test::WriteText(dat.substr(0, dat.size() - 4) + ".wav", wav);
    }
    // The first listing writes every record's place in the list; the runs measure the refreshes
    // that follow.
    made->dialog->RefreshDictationList(0);
    return made;
  }();
  return *window;
}

void BM_Refresh5000Records(benchmark::State& state) {
  DictationListWindow& w = Window();
  for (auto _ : state) {
    w.dialog->RefreshDictationList(0);
    if (w.RowCount() != kRecords || !w.dialog->selectedDictation)
      state.SkipWithError("the refresh did not list and select every record");
  }
}
BENCHMARK(BM_Refresh5000Records)->Unit(benchmark::kMillisecond);

void BM_SelectOneRowAfterAnother(benchmark::State& state) {
  DictationListWindow& w = Window();
  if (w.RowCount() != kRecords)
    w.dialog->RefreshDictationList(0);
  int row = 0;
  for (auto _ : state) {
    row = (row + 2503) % kRecords;
    w.SelectRows({row});
    if (!w.dialog->selectedDictation)
      state.SkipWithError("the selected row loaded no record");
  }
}
BENCHMARK(BM_SelectOneRowAfterAnother)->Unit(benchmark::kMillisecond);

}  // namespace
