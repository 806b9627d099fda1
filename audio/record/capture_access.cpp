/*
 * Settles whether capture is allowed and reports it on the main run loop. The answer is posted
 * there even when the status is already known, so callers get it the same way in each case. On a
 * refusal the settings open first, then the alert shows if there is a parent and an alert, and the
 * callback comes last.
 */
#include "audio/record/capture_access.h"

#include <atomic>
#include <cstdio>

#include "core/text/short_string.h"
#include "platform/runloop/run_loop.h"

namespace {

constexpr char kProductName[] = "Tarvel";
constexpr char kDeniedTitle[] = "%s Access Not Allowed";
constexpr char kDeniedText[] =
    "Please open Settings and go to Privacy, then %s. Enable the setting for %s and then "
    "relaunch it.";
constexpr char kContinueButton[] = "Continue";

// Linux asks no one before a program captures.
class AlwaysAuthorized : public CaptureAccessService {
 public:
  CaptureAuthorization Status(CaptureMediaType) override {
    return CaptureAuthorization::kAuthorized;
  }
  void RequestAccess(CaptureMediaType, std::function<void(bool)> answer) override { answer(true); }
  void OpenPrivacySettings(CaptureMediaType) override {}
};

// Null selects the process's own service. Atomic because the status may be asked for on any
// thread.
std::atomic<CaptureAccessService*> g_installed{nullptr};

const char* DeviceWord(CaptureMediaType type) {
  switch (type) {
    case CaptureMediaType::kAudio:
      return "Microphone";
    case CaptureMediaType::kVideo:
      return "Camera";
    default:
      return "Device";
  }
}

}  // namespace

CaptureAccessService& CurrentCaptureAccess() {
  if (CaptureAccessService* installed = g_installed.load())
    return *installed;
  // Never deleted, so it stays valid for code that still runs during exit.
  static AlwaysAuthorized* const system = new AlwaysAuthorized;
  return *system;
}

void InstallCaptureAccessForTesting(CaptureAccessService* service) {
  g_installed = service;
}

void CaptureAccessDeniedMessage(CaptureMediaType type, char* title, char* text) {
  const char* word = DeviceWord(type);
  // snprintf cuts a text that is too long and still terminates it; both buffers need the full
  // kSize bytes.
  snprintf(title, LShortString::kSize, kDeniedTitle, word);
  snprintf(text, LShortString::kSize, kDeniedText, word, kProductName);
}

void RequestCaptureAccess(CaptureMediaType type,
                          void* parent,
                          CaptureAccessAlert* alert,
                          std::function<void(bool granted)> done) {
  // Holds parent and alert as plain pointers, so both must live until the posted task has run.
  auto answered = [type, parent, alert, done = std::move(done)](bool granted) {
    runloop::Main().Post([type, parent, alert, done, granted] {
      if (!granted) {
        // Looks the service up again when the task runs, so one installed in the meantime gets
        // this call.
        CurrentCaptureAccess().OpenPrivacySettings(type);
        if (parent && alert) {
          char title[LShortString::kSize];
          char text[LShortString::kSize];
          CaptureAccessDeniedMessage(type, title, text);
          alert->ShowMessage(parent, title, text, kContinueButton);
        }
      }
      done(granted);
    });
  };
  CaptureAccessService& service = CurrentCaptureAccess();
  switch (service.Status(type)) {
    case CaptureAuthorization::kAuthorized:
      answered(true);
      return;
    case CaptureAuthorization::kDenied:
      answered(false);
      return;
    case CaptureAuthorization::kNotDetermined:
      // Moved because the service may keep the callback and answer after this function has
      // returned.
      service.RequestAccess(type, std::move(answered));
      return;
  }
}
