/*
 * Tests permission requests with a scripted service and a recording alert. The first test uses the
 * process's own service. The second installs the fake and runs a table of cases, comparing the
 * answer, the order of service calls and the message shown. Answers are posted, so each request is
 * followed by running the main loop until it is idle.
 */
#include "audio/record/capture_access.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runloop/run_loop.h"

namespace tarvel::test {
namespace {

// A system that answers with `status`, grants or refuses when asked, and logs what it did.
class FakeAccess : public CaptureAccessService {
 public:
  CaptureAuthorization Status(CaptureMediaType) override { return status; }
  void RequestAccess(CaptureMediaType, std::function<void(bool)> answer) override {
    log.push_back("asked");
    // Answers at once on the calling thread; the caller's callback still waits for the run loop.
    answer(grant);
  }
  void OpenPrivacySettings(CaptureMediaType) override { log.push_back("settings"); }
  CaptureAuthorization status = CaptureAuthorization::kNotDetermined;
  bool grant = false;
  std::vector<std::string> log;
};

// Records each message as title, text and button joined by bars, so one string comparison covers
// all three.
class FakeAlert : public CaptureAccessAlert {
 public:
  void ShowMessage(void* parent, const char* title, const char* text, const char* button) override {
    shown.push_back(std::string(title) + "|" + text + "|" + button);
    lastParent = parent;
  }
  std::vector<std::string> shown;
  void* lastParent = nullptr;
};

TEST(CaptureAccess, LinuxAuthorisesEveryCapture) {
  runloop::Main();
  for (CaptureMediaType type : {CaptureMediaType::kAudio, CaptureMediaType::kVideo})
    EXPECT_EQ(CurrentCaptureAccess().Status(type), CaptureAuthorization::kAuthorized);
  bool answer = false;
  RequestCaptureAccess(CaptureMediaType::kAudio, nullptr, nullptr, [&](bool g) { answer = g; });
  // The answer is still false until the loop runs the posted task.
  runloop::Main().RunUntilIdle();
  EXPECT_TRUE(answer);
}

TEST(CaptureAccess, ARefusalOpensTheSettingsAndTellsTheUser) {
  runloop::Main();
  FakeAccess access;
  InstallCaptureAccessForTesting(&access);
  FakeAlert alert;
  int window = 0;
  // One row: what the service says, then what must come of it. With a denied status the user is
  // not asked, so grant has no effect and the log lacks "asked".
  struct Case {
    CaptureAuthorization status;
    bool grant;
    CaptureMediaType type;
    void* parent;
    std::vector<std::string> log;
    std::vector<std::string> shown;
    bool granted;
  } cases[] = {
      {CaptureAuthorization::kNotDetermined,
       true,
       CaptureMediaType::kAudio,
       &window,
       {"asked"},
       {},
       true},
      {CaptureAuthorization::kNotDetermined,
       false,
       CaptureMediaType::kAudio,
       &window,
       {"asked", "settings"},
       {"Microphone Access Not Allowed|Please open Settings and go to Privacy, then Microphone. "
        "Enable the setting for Tarvel and then relaunch it.|Continue"},
       false},
      {CaptureAuthorization::kDenied,
       false,
       CaptureMediaType::kVideo,
       &window,
       {"settings"},
       {"Camera Access Not Allowed|Please open Settings and go to Privacy, then Camera. Enable "
        "the setting for Tarvel and then relaunch it.|Continue"},
       false},
      // Without a parent window nothing is shown.
      {CaptureAuthorization::kDenied,
       false,
       CaptureMediaType::kAudio,
       nullptr,
       {"settings"},
       {},
       false},
  };
  for (const Case& c : cases) {
    access.status = c.status;
    access.grant = c.grant;
    // The fakes are shared by all rows, so their records are emptied before each one.
    access.log.clear();
    alert.shown.clear();
    int answers = 0;
    // Starts as the opposite of the expected answer, so a callback that never ran cannot pass.
    bool granted = !c.granted;
    RequestCaptureAccess(c.type, c.parent, &alert, [&](bool g) {
      granted = g;
      ++answers;
    });
    runloop::Main().RunUntilIdle();
    // Exactly one answer per request, whether granted or refused.
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(granted, c.granted);
    // The log also fixes the order: asking comes before opening the settings.
    EXPECT_EQ(access.log, c.log);
    EXPECT_EQ(alert.shown, c.shown);
  }
  // The fake is a local, so the global pointer must be cleared before it goes out of scope.
  InstallCaptureAccessForTesting(nullptr);
}

}  // namespace
}  // namespace tarvel::test
