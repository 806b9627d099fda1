#pragma once

#include <gtest/gtest.h>

#include <string>

#include "dictation/record/dictation.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/dictation_store_for_testing.h"

namespace tarvel::test {

inline constexpr char kForwardNotesForTesting[] = "Please type this first.\nSecond line.";

// A new record in the current data folder with one second of sound, its sender fields (sender 7,
// "Ann Lee"), dictation `number`, the name "Letter to Smith" and notes; the store's folders must
// be set up. Saved.
inline void MakeForwardRecordForTesting(Dictation& record, int number) {
  ASSERT_TRUE(record.Create());
  const std::string base = std::string(record.path).substr(0, std::string(record.path).size() - 4);
  ASSERT_TRUE(RunSox(
      {"-n", "-r", "8000", "-c", "1", "-b", "16", base + ".wav", "synth", "1", "sine", "440"}));
  const char* section = Dictation::kFileSection;
  record.WriteString(section, "senderid", "7");
  record.WriteInt(section, "number", number);
  record.WriteString(section, "name", "Letter to Smith");
  record.WriteString(section, "sendername", "Ann Lee");
  record.WriteString(section, "senderemail", "ann@example.com");
  WriteText(base + ".txt", kForwardNotesForTesting);
  record.Save();
}

}  // namespace tarvel::test
