#pragma once

#include <functional>

// Permission to capture from the microphone or the camera. The system's answer comes from a
// CaptureAccessService (on Linux every capture is allowed); a refusal opens the system's privacy
// settings and, when a parent window is known, tells the user in a message box, which goes through
// a CaptureAccessAlert. Main thread, apart from the service's status query (any thread).

enum class CaptureMediaType { kAudio, kVideo, kOther };
enum class CaptureAuthorization { kNotDetermined = 0, kAuthorized = 1, kDenied = 2 };

// The system's side of the permission.
class CaptureAccessService {
 public:
  virtual ~CaptureAccessService() = default;
  virtual CaptureAuthorization Status(CaptureMediaType type) = 0;
  // Asks the user; `answer` gets true when access was granted, on any thread.
  virtual void RequestAccess(CaptureMediaType type, std::function<void(bool)> answer) = 0;
  // Opens the privacy settings page of `type`.
  virtual void OpenPrivacySettings(CaptureMediaType type) = 0;
};

// Shows the refusal message (a message box with one button) over `parent`.
class CaptureAccessAlert {
 public:
  virtual ~CaptureAccessAlert() = default;
  virtual void ShowMessage(void* parent,
                           const char* title,
                           const char* text,
                           const char* button) = 0;
};

// The service of the process: Linux asks no one, so every type is authorised. Tests install
// their own (null: back to the process's).
CaptureAccessService& CurrentCaptureAccess();
void InstallCaptureAccessForTesting(CaptureAccessService* service);

// Asks for access to `type`: the status, and when it is not determined yet, the user. The answer
// goes to `done` on the main run loop. A refusal opens the privacy settings and, with a parent
// window and an alert, shows "%s Access Not Allowed".
void RequestCaptureAccess(CaptureMediaType type,
                          void* parent,
                          CaptureAccessAlert* alert,
                          std::function<void(bool granted)> done);

// The refusal message for `type`, as RequestCaptureAccess shows it: title and text (260 bytes
// each).
void CaptureAccessDeniedMessage(CaptureMediaType type, char* title, char* text);
