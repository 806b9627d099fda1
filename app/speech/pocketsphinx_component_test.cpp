// The PocketSphinx speech component as the program finds and loads it, over real speech.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/speech/speech_queue_recognizer.h"
#include "app/speech/speech_recognition_job.h"
#include "app/speech/speech_to_text.h"
#include "core/components/components.h"
#include "dictation/queue/load_messages.h"
#include "dictation/queue/speech_queue.h"
#include "dictation/record/dictation.h"
#include "dictation/record/store_settings.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/load_port_for_testing.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"

namespace {

using namespace tarvel::test;

// The paragraph has 120 words, about 39 seconds at the 185 words a minute that SpokenWav asks for.
// The trailing space keeps the last word of one copy apart from the first word of the next.
constexpr char kSpokenParagraph[] =
    "Dear doctor Smith, thank you for seeing my patient today. She is a fifty year old teacher "
    "who has had a cough for three weeks, with a mild fever in the evenings and some pain in the "
    "chest when she breathes deeply. She does not smoke and she has no history of heart disease. "
    "On examination her temperature was thirty eight degrees, her pulse was ninety and regular, "
    "and there were crackles at the base of the right lung. I have started her on antibiotics "
    "and asked her to rest at home for one week. Please let me know what you think of the chest "
    "film, and whether you would like to see her again in the clinic next month. ";

// Speech by espeak-ng, the paragraph `repeats` times, as a WAV file.
std::string SpokenWav(const std::string& name, int repeats) {
  std::string text;
  for (int i = 0; i < repeats; ++i)
    text += kSpokenParagraph;
  const std::string path = TempPath(name);
  // Only a non-fatal check compiles here, since gtest's ASSERT macros need a function that returns
  // void. After a failure the path is still returned, and the caller's own checks have to stop the
  // test.
  EXPECT_EQ(RunTool({"espeak-ng", "-s", "185", "-w", path, text}), 0);
  return path;
}

bool IsMapped(const std::string& path) {
  // RTLD_NOLOAD gives a handle only when the library is already in the process, so asking doesn't
  // load it. A handle found this way adds a reference, which the dlclose below gives back; without
  // that the library would stay mapped because of the question itself.
  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (!handle)
    return false;
  dlclose(handle);
  return true;
}

TEST(PocketSphinxComponentTest, OffersUsEnglishAndStaysMappedWhileARecognizerLives) {
  char path[kPathSize];
  ASSERT_TRUE(GetComponentPath(kSpeechComponentName, path)) << "no component at " << path;
  RecordingWaitForTesting wait;
  SpeechComponent component;
  ASSERT_EQ(SpeechToText::LoadComponent(&wait, &component), 0) << wait.log;
  EXPECT_EQ(component->GetSupportedLocales(), std::vector<std::string>{"en-US"});
  EXPECT_EQ(component->GetAuthorizationStatus(), speech::kAuthorized);
  EXPECT_EQ(SpeechToText::DisplayName("en-US"), "English (United States)");
  // A locale outside the supported list must come back as an empty holder, not as a recogniser for
  // some other language.
  EXPECT_EQ(CreateHeldRecognizer(component, "de-DE"), nullptr);
  HeldRecognizer recognizer = CreateHeldRecognizer(component, "en-US");
  ASSERT_NE(recognizer, nullptr);
  EXPECT_TRUE(recognizer->IsAvailable());
  EXPECT_TRUE(recognizer->SupportsOnDeviceRecognition());
  // This drops the test's own reference. The one left is the copy inside the recogniser's deleter,
  // and the calls below run code that lives in the library, so they would crash if it had been
  // unmapped.
  component.reset();
  EXPECT_TRUE(IsMapped(path)) << "the recogniser's code must stay loaded";
  EXPECT_TRUE(recognizer->StartProcessing());
  // No audio was appended, and a stop that isn't a cancel must still bring the task to completed.
  recognizer->StopProcessing(false);
  EXPECT_EQ(recognizer->GetTaskState(), speech::kTaskCompleted);
}

TEST(PocketSphinxComponentTest, SpeechOverAMinuteIsRecognisedMinuteByMinute) {
  // Two copies make 240 words, about 78 seconds at this speed, so the dictation crosses one minute
  // border.
  const std::string wav = SpokenWav("spoken.wav", 2);
  SoxFileInfo info;
  ASSERT_TRUE(SoxInfo(wav, &info));
  // The extra second keeps the length clear of the border. At 22050 Hz, for example, the file must
  // have more than 1345050 frames.
  ASSERT_GT(info.frames, int64_t{61} * info.rateHz) << "the dictation must pass one minute";
  RecordingWaitForTesting wait;
  SpeechRecognitionJob job;
  ASSERT_TRUE(job.Set(wav.c_str(), "en-US"));
  ASSERT_EQ(SpeechToText::Run(&wait, &job), 0) << wait.log;
  std::string text;
  job.GetText(&text);
  EXPECT_FALSE(text.empty());
  // These entries show the hand-over: the first task completes, then a new one starts with the
  // minute number raised. The last check also covers the clearing of the second status line.
  EXPECT_NE(wait.log.find("status0:Completed for minute 1.;"), std::string::npos);
  EXPECT_NE(wait.log.find("status0:Starting for minute 2.;"), std::string::npos);
  EXPECT_NE(wait.log.find("status0:Speech recognition finished successfully.;status1:;"),
            std::string::npos);
}

TEST(PocketSphinxComponentTest, SilenceIsNoSpeech) {
  const std::string wav = TempPath("silence.wav");
  // Sox's null input trimmed to five seconds gives a silent file, 16-bit mono at 16 kHz.
  ASSERT_TRUE(RunSox({"-n", "-r", "16000", "-c", "1", "-b", "16", wav, "trim", "0", "5"}));
  RecordingWaitForTesting wait;
  SpeechRecognitionJob job;
  ASSERT_TRUE(job.Set(wav.c_str(), "en-US"));
  // The file ends without any text, so the no-speech error is neither the end of a good run nor a
  // silent minute to skip. It is retried three times, and the fourth error gives 2, failed.
  EXPECT_EQ(SpeechToText::Run(&wait, &job), 2);
  EXPECT_NE(wait.log.find("message:Failed to recognize any speech.;"), std::string::npos)
      << wait.log;
}

// The queue's job for a record: started, then the recognised text, as the main window gets them.
TEST(PocketSphinxComponentTest, QueuedDictationPostsItsText) {
  SetUpStoreFoldersForTesting();
  snprintf(StoreSettings::Instance().dataRoot, kPathSize, "%s", TempHome().c_str());
  Dictation record;
  ASSERT_TRUE(record.Create());
  record.Save();
  const std::string dat = record.path;
  // The WAV file must lie beside the record under the same name, so the four characters of the
  // extension are swapped: "a.dat" becomes "a.wav".
  const std::string wav = dat.substr(0, dat.size() - 4) + ".wav";
  ASSERT_EQ(RunTool({"espeak-ng", "-s", "150", "-w", wav,
                     "Please send the results of the blood test to my office on Monday."}),
            0);
  SpeechRecognizer::Install(&SpeechToTextQueueRecognizer::Instance());
  LoadPortForTesting port;
  SpeechQueue& queue = SpeechQueue::Instance();
  queue.SetPort(&port);
  record.QueueSpeechToText();
  SpeechJob job;
  ASSERT_TRUE(queue.PopNext(job));
  EXPECT_EQ(queue.RunSpeechToTextJob(job), 0);
  port.Deliver();
  // The queue is a singleton and the port a local of this test, so the queue must let go of the
  // port before it is destroyed.
  queue.SetPort(nullptr);
  SpeechRecognizer::Install(nullptr);
  ASSERT_EQ(port.messages.size(), 2u);
  EXPECT_EQ(port.messages[0].id, kSpeechMsgStarted);
  EXPECT_EQ(port.messages[1].id, kSpeechMsgText);
  // {path length, text length, path, text}
  const std::string& bytes = port.messages[1].bytes;
  // The two lengths take 16 bytes, and the path is followed by its terminator. With a path of 20
  // bytes the text starts at 16 + 20 + 1 = 37, and the message must be longer than that to hold
  // any.
  ASSERT_GT(bytes.size(), 16 + dat.size() + 1);
  EXPECT_EQ(bytes.substr(16, dat.size()), dat);
  const std::string text = bytes.c_str() + 16 + dat.size() + 1;
  EXPECT_FALSE(text.empty());
  runloop::Main().ResetForTesting();
}

}  // namespace
