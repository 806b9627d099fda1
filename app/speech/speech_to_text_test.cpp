/*
 * Runs SpeechToText against a scripted recogniser, so that results, texts, reported messages and
 * call counts can be checked without a real speech service. The fixture makes a three-minute tone,
 * installs the script object as the speech component and offers Recognize, which runs one job and
 * gathers the outcome. Each test first fills in scripted_ and then reads that object's counters
 * after the run. The last test stands outside the fixture, because it needs the component to be
 * absent.
 */
#include "app/speech/speech_to_text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/speech/speech_recognition_job.h"
#include "core/components/component_install.h"
#include "core/components/maker_hosts.h"
#include "core/components/system_components.h"
#include "platform/speech/scripted_recognizer.h"
#include "platform/system/os_version.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"

namespace {

using namespace tarvel::test;
using speech::ScriptedTask;

// Audio goes to the service one minute per task, so 180 seconds make three tasks when nothing is
// retried.
constexpr int kThreeMinutes = 180;

// A tone of `seconds` at 8 kHz with `channels` channels.
std::string MakeToneWav(const std::string& name, int seconds, int channels) {
  // Sox generates the file from its synth effect with no input file (-n): a 300 Hz sine in 16-bit
  // samples. A failed sox run is recorded as a test failure, but the path is still returned.
  const std::string path = TempPath(name);
  EXPECT_TRUE(RunSox({"-n", "-r", "8000", "-c", std::to_string(channels), "-b", "16", path, "synth",
                      std::to_string(seconds), "sine", "300"}));
  return path;
}

// What one recognition of a job gave.
struct SpeechOutcome {
  // No result code of a run has this value, so an outcome that was not filled in cannot pass for
  // done, cancelled or failed.
  int result = -1;
  std::string text;
  std::string log;
};

class SpeechToTextTest : public ::testing::Test {
 protected:
  void SetUp() override { wav_ = MakeToneWav("three.wav", kThreeMinutes, 1); }

  // Runs one job on the fixture's tone, or on `path` when it is not empty. With a caller's own
  // `wait` the local recorder is not used, so outcome.log stays empty and the caller must look at
  // its own object.
  SpeechOutcome Recognize(LWaitInterface* wait = nullptr, const std::string& path = "") {
    RecordingWaitForTesting recording;
    SpeechRecognitionJob job;
    EXPECT_TRUE(job.Set((path.empty() ? wav_ : path).c_str(), "en-US"));
    SpeechOutcome outcome;
    outcome.result = SpeechToText::Run(wait ? wait : &recording, &job);
    job.GetText(&outcome.text);
    outcome.log = recording.log;
    return outcome;
  }

  // The reported messages of a log, in order.
  static std::vector<std::string> Messages(const std::string& log) {
    std::vector<std::string> messages;
    for (size_t at = log.find("message:"); at != std::string::npos;
         at = log.find("message:", at + 1)) {
      // The marker "message:" is 8 characters long and the text runs up to the next semicolon:
      // "message:a;status0:b;" yields "a". A message that itself contained a semicolon would be
      // cut there.
      const size_t start = at + 8;
      messages.push_back(log.substr(start, log.find(';', start) - start));
    }
    return messages;
  }

  // Must be declared before component_: members are destroyed in reverse order, so the previous
  // component is put back while the scripted one still exists.
  speech::ScriptedRecognizerClass scripted_;
  ScopedRestore component_ = SetSpeechComponentForTesting(&scripted_);
  std::string wav_;
};

TEST_F(SpeechToTextTest, ScriptedOutcomesOverThreeMinutes) {
  const std::string kInvalidated = "Connection to speech process was invalidated.";
  const std::string kNoSpeech = "Failed to recognize any speech.";
  struct Case {
    const char* name;
    std::vector<ScriptedTask> tasks;
    int result;
    std::string text;
    std::vector<std::string> messages;
    int starts;
  };
  // The start counts show that a retry begins again at minute 1, with at most three retries after
  // the first pass. 1101 on every task gives 1 + 3 = 4 starts. 1110 without any text lets each
  // pass go through its three minutes, so 4 x 3 = 12. In the case with a retry after minute 1, two
  // starts of the first pass and three of the second make 5, and the first "one" is dropped from
  // the text. Codes 102 and 77 are not retried. A single scripted task answers every start.
  const Case cases[] = {
      {"1110 at the end of minute 2", {{"one"}, {"", 1110}, {"three"}}, 0, "one three", {}, 3},
      {"1101 every time", {{"", 1101}}, 2, "", {kInvalidated}, 4},
      {"1110 after all audio, with text",
       {{"one"}, {"two"}, {"three", 1110}},
       0,
       "one two three",
       {},
       3},
      {"1110 after all audio, no text", {{"", 1110}}, 2, "", {kNoSpeech}, 12},
      {"102", {{"", 102}}, 2, "", {"Assets are not installed."}, 1},
      {"retry after minute 1 gave text",
       {{"one"}, {"", 1101}, {"one"}, {"two"}, {"three"}},
       0,
       "one two three",
       {},
       5},
      {"unknown code", {{"", 77}}, 2, "", {"Unknown error occurred."}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Assigning a fresh object clears script and counters but keeps the address, which is what the
    // installed component points to.
    scripted_ = speech::ScriptedRecognizerClass{};
    scripted_.tasks = c.tasks;
    const SpeechOutcome outcome = Recognize();
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.text, c.text);
    EXPECT_EQ(Messages(outcome.log), c.messages);
    EXPECT_EQ(scripted_.starts, c.starts);
    EXPECT_EQ(scripted_.cancels, 0);
    // The closing status line must be there on success and must be missing after a failure.
    const bool finished =
        outcome.log.find("status0:Speech recognition finished successfully.;status1:;") !=
        std::string::npos;
    EXPECT_EQ(finished, c.result == 0);
  }
}

TEST_F(SpeechToTextTest, StatusLinesFollowTheMinutes) {
  // One text per minute, so the joined text grows from "alpha" to "alpha beta", and the fraction
  // done goes from 1/3, logged as 0.333333, to 1.
  scripted_.tasks = {{"alpha"}, {"beta"}, {"gamma"}};
  const SpeechOutcome outcome = Recognize();
  ASSERT_EQ(outcome.result, 0);
  for (const char* line :
       {"status0:Starting for minute 1.;", "status0:Latest transcription:;", "status1:... alpha;",
        "status0:Finishing minute 1. Latest transcription:;", "status0:Completed for minute 1.;",
        "progress:0.333333;", "status0:Starting for minute 2.;", "status1:... alpha beta;",
        "status0:Completed for minute 3.;", "progress:1;"})
    EXPECT_NE(outcome.log.find(line), std::string::npos) << line;
  EXPECT_EQ(scripted_.createdLocales, std::vector<std::string>{"en-US"});
}

// Each case breaks one step that comes before audio is fed, so framesAppended must stay 0 and
// exactly one message must be reported.
TEST_F(SpeechToTextTest, ErrorsBeforeTheFirstTask) {
  struct Case {
    const char* name;
    void (*set)(speech::ScriptedRecognizerClass*);
    std::string message;
  };
  const Case cases[] = {
      {"authorisation 2",
       [](speech::ScriptedRecognizerClass* s) {
         s->authorization = speech::kAuthorizationRestricted;
       },
       "Please authorize this application to access the system's speech recognition service."},
      {"not available, not on-device",
       [](speech::ScriptedRecognizerClass* s) {
         // Whether the recogniser works on the device decides the advice in the message: an
         // Internet connection here, the offline packages in the next case, which leaves onDevice
         // at its default.
         s->available = false;
         s->onDevice = false;
       },
       "Speech recognizer is currently not available. Please ensure the speech recognizer is "
       "installed and there is Internet connection."},
      {"not available, on-device", [](speech::ScriptedRecognizerClass* s) { s->available = false; },
       "Speech recognizer is currently not available. Please ensure the offline speech recognizer "
       "(PocketSphinx) and its US English model (the package pocketsphinx-en-us) are installed."},
      {"no recogniser", [](speech::ScriptedRecognizerClass* s) { s->createFails = true; },
       "Failed to create the speech recognizer."},
      {"start refused", [](speech::ScriptedRecognizerClass* s) { s->startFailsAt = 1; },
       "Failed to initialize the speech recognition service."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scripted_ = speech::ScriptedRecognizerClass{};
    c.set(&scripted_);
    const SpeechOutcome outcome = Recognize();
    EXPECT_EQ(outcome.result, 2);
    EXPECT_EQ(Messages(outcome.log), std::vector<std::string>{c.message});
    EXPECT_EQ(scripted_.framesAppended, 0);
  }
  // The counter was reset for the last case, a refused start with default authorisation, so this
  // says that no request is made when authorisation is already there. The restricted run below
  // must ask once.
  EXPECT_EQ(scripted_.authorizationRequests, 0);
  scripted_ = speech::ScriptedRecognizerClass{};
  scripted_.authorization = speech::kAuthorizationRestricted;
  (void)Recognize();
  EXPECT_EQ(scripted_.authorizationRequests, 1);
}

TEST_F(SpeechToTextTest, NextMinuteThatCannotStartKeepsTheTextSoFar) {
  scripted_.tasks = {{"one"}};
  // The second start is refused after minute 1 gave its text. The run still counts as done, and
  // the message names the point reached: one minute, 60000 milliseconds.
  scripted_.startFailsAt = 2;
  const SpeechOutcome outcome = Recognize();
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.text, "one");
  EXPECT_EQ(Messages(outcome.log),
            std::vector<std::string>{"Final transcription stopped at 60000 milliseconds"});
}

// Answers "cancelled" once the recogniser's state has been read `after` times.
class CancelAfterStateReads : public RecordingWaitForTesting {
 public:
  CancelAfterStateReads(const speech::ScriptedRecognizerClass* scripted, int64_t after)
      : scripted_(scripted), after_(after) {}
  // Notes the read count at each poll, so after the run the field holds the count at the latest
  // poll.
  bool IsCancelled() override {
    cancelledAtReads = scripted_->stateReads;
    return scripted_->stateReads >= after_;
  }
  // Stays -1 if IsCancelled is not called at all.
  int64_t cancelledAtReads = -1;

 private:
  const speech::ScriptedRecognizerClass* scripted_;
  int64_t after_;
};

TEST_F(SpeechToTextTest, CancelIsNoticedWithin4096Passes) {
  // The task hangs once its audio ended, so only a cancel ends the run.
  scripted_.tasks = {{"words", 0, /*completes=*/false}};
  // Polls before read 300 answer "go on". The expected 4096 shows that the cancel flag is looked
  // at once in a block of passes and not on each one; a different polling interval changes this
  // number.
  CancelAfterStateReads wait(&scripted_, 300);
  const SpeechOutcome outcome = Recognize(&wait);
  EXPECT_EQ(outcome.result, 1);
  EXPECT_EQ(scripted_.cancels, 1);
  EXPECT_EQ(wait.cancelledAtReads, 4096);  // the first poll after read 300
}

TEST_F(SpeechToTextTest, OlderSystemFailsAtOnceWithoutLoading) {
  // Both version overrides live to the end of the test. They are undone in reverse order, first
  // back to 10.14 and then to the version before the test.
  ScopedRestore version = sys::SetOsVersionForTesting(10, 14, 0);
  const SpeechOutcome outcome = Recognize();
  EXPECT_EQ(outcome.result, 2);
  EXPECT_TRUE(scripted_.createdLocales.empty());
  // The early failure is silent: neither a status line nor a message is reported.
  EXPECT_EQ(outcome.log, "");
  std::string locale;
  RecordingWaitForTesting wait;
  EXPECT_EQ(SpeechToText::ResolveLocale(&wait, "English (United States)", &locale), 2);
  // The default identifier is written before the component is loaded, so it is there even though
  // the call failed.
  EXPECT_EQ(locale, "en-US");
  ScopedRestore newer = sys::SetOsVersionForTesting(10, 15, 0);
  EXPECT_EQ(Recognize().result, 0);
}

TEST_F(SpeechToTextTest, ChannelsAndBlocksFedToTheService) {
  struct Case {
    int channels;
    bool stereo;
  };
  // One channel is fed as mono, two as stereo, and five channels are fed as stereo too.
  for (const Case c : {Case{1, false}, Case{2, true}, Case{5, true}}) {
    SCOPED_TRACE(c.channels);
    scripted_ = speech::ScriptedRecognizerClass{};
    scripted_.tasks = {{"tone"}};
    const std::string path = MakeToneWav("ch" + std::to_string(c.channels) + ".wav", 3, c.channels);
    const SpeechOutcome outcome = Recognize(nullptr, path);
    ASSERT_EQ(outcome.result, 0);
    // Three seconds at 8000 Hz are 24000 frames, counted per frame and not per channel, so the
    // number is the same for 1, 2 and 5 channels. With at most 8192 frames per append they fit
    // into 8192 + 8192 + 7616.
    EXPECT_EQ(scripted_.framesAppended, 3 * 8000);
    EXPECT_EQ(scripted_.largestAppend, 8192);
    EXPECT_EQ(scripted_.sampleRates, std::vector<double>{8000});
    // Compared with a vector of its own length, so every recorded flag must match however many
    // there are.
    EXPECT_EQ(scripted_.stereoFlags, std::vector<bool>(scripted_.stereoFlags.size(), c.stereo));
  }
}

TEST_F(SpeechToTextTest, UnreadableWavFails) {
  // Only the path is made up and no file is created. The failure must show both in the status
  // lines, with the path, and as a message.
  const std::string path = TempPath("missing.wav");
  const SpeechOutcome outcome = Recognize(nullptr, path);
  EXPECT_EQ(outcome.result, 2);
  EXPECT_NE(outcome.log.find("status0:Failed to open wav file;status1:" + path + ";"),
            std::string::npos);
  EXPECT_EQ(Messages(outcome.log), std::vector<std::string>{"Failed to open wav file"});
}

TEST_F(SpeechToTextTest, LanguagesResolveToOfferedLocales) {
  scripted_.locales = {"en-GB", "en-US", "xx-YY"};
  RecordingWaitForTesting wait;
  struct Case {
    const char* language;
    const char* locale;
  };
  // "xx-YY" has no display name, so the identifier itself serves as its name and matches. An
  // unknown name and an empty one both fall back to "en-US" and still return 0.
  for (const Case c : {Case{"English (United Kingdom)", "en-GB"}, Case{"xx-YY", "xx-YY"},
                       Case{"Klingon (Qo'noS)", "en-US"}, Case{"", "en-US"}}) {
    std::string locale;
    EXPECT_EQ(SpeechToText::ResolveLocale(&wait, c.language, &locale), 0);
    EXPECT_EQ(locale, c.locale) << c.language;
  }
  // With nothing offered, even a name that matched before resolves to the default, and that is no
  // error.
  scripted_.locales.clear();
  std::string locale;
  EXPECT_EQ(SpeechToText::ResolveLocale(&wait, "English (United Kingdom)", &locale), 0);
  EXPECT_EQ(locale, "en-US");
  // A cancelled progress object makes loading the component return 1, which ResolveLocale passes
  // on.
  wait.cancelled = true;
  EXPECT_EQ(SpeechToText::ResolveLocale(&wait, "English (United Kingdom)", &locale), 1);
}

// Without the component: nothing beside the program and no server to download it from.
TEST(SpeechComponentTest, MissingComponentCannotBeDownloaded) {
  // A list holding just its null terminator, used for both folder lists, leaves no place where the
  // component could be found.
  const char* const none[] = {nullptr};
  ScopedRestore folders = SetComponentSearchFoldersForTesting(none, none);
  ScopedRestore hosts = SetMakerHostsForTesting(AllMakerHostsAt("127.0.0.1:1"));
  // The process id keeps test processes running at the same time from waiting on one another's
  // install lock.
  const std::string lock = "tarvel.test.speech." + std::to_string(getpid());
  ScopedRestore lockName = SetInstallLockNameForTesting(lock.c_str());
  RecordingWaitForTesting wait;
  SpeechRecognitionJob job;
  // The audio file is not created. The expected message is about the component, which shows that
  // loading it comes before opening the audio.
  ASSERT_TRUE(job.Set(TempPath("any.wav").c_str(), "en-US"));
  EXPECT_EQ(SpeechToText::Run(&wait, &job), 2);
  EXPECT_NE(wait.log.find("message:Speech recognition component cannot be downloaded.;"),
            std::string::npos)
      << wait.log;
}

}  // namespace
