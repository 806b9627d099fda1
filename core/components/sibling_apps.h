#pragma once

#include <cstddef>
#include <cstdint>

#include "core/text/short_string.h"
#include "core/threads/progress_task.h"

class LWindow;

// Handing work to the maker's other applications, installing one that is missing. A running
// application receives the request over its local socket; a missing one is downloaded as a zip
// archive, checked against the digest pinned for it (component_manifest.h), unpacked (0755/0644)
// into "~/Applications/<name>" and launched from there. Applications are installed for the user
// only; nothing asks for administrator rights. Results: 0 done, 1 cancelled, 2 failed. Main
// thread (progress tasks).

// One row of the product table: short name, application name (the folder in the applications
// folder and its executable), web folder on the maker's site, component identifier.
struct ProductRow {
  const char* shortName;
  const char* appName;
  const char* webFolder;
  const char* componentId;
};

// The short name of the audio-editor sibling.
inline constexpr char kAudioEditorSibling[] = "AudioEditor";
inline constexpr char kRunTitleFormat[] = "Run %s";
inline constexpr char kSiblingArchiveFormat[] = "%smaci.zip";
inline constexpr char kSiblingComponentsPath[] = "/components/";
inline constexpr char kDownloadFailedMessage[] =
    "Download failed, please check your internet connection and try again";

// The request record a running application of the family receives: command (32 bits, host
// order), application name and argument text (260 bytes each), zeros to the end.
inline constexpr size_t kSiblingRequestBytes = 33284;
inline constexpr uint32_t kSiblingRequestCommand = 2;
inline constexpr size_t kSiblingRequestNameOffset = 4;
inline constexpr size_t kSiblingRequestArgumentsOffset = 264;
// Sending: rounds of waiting for the channel to take more, and the budget of silent rounds.
inline constexpr int kSiblingSendRoundMs = 200;
inline constexpr int kSiblingSendBudget = 15000;
inline constexpr int kSiblingSendBudgetStep = 2;
inline constexpr int kSiblingSendBudgetFloor = 3;

// What to launch: {flag (wait until the application has taken the request, or has quit);
// application short name; argument text; installer text for an application this program
// installs}.
struct LaunchDescriptor {
  uint8_t flag = 0;
  LShortString name;
  LShortString arguments;
  LShortString installer;

  void InitEmpty(const char* shortName);
  void Init(const char* shortName, const char* argumentText, const char* installerText);
};

// Lookups in the product table; a short name without a row is used as it is for the application
// name and in lower case for the web folder and the component identifier. `out` holds 260 bytes.
const char* FindProductAppName(const char* shortName);
void GetProductWebFolder(char* out, const char* shortName);
void GetProductComponentId(char* out, const char* shortName);

// Whether a digest is pinned for the program's archive ("<component id>maci.zip"): only then can
// an installation of it succeed, so only then is it offered.
[[nodiscard]] bool IsSiblingImagePinned(const char* shortName);

// Hands the file to the audio-editor sibling: to the running one over its socket, else in a "Run"
// progress task that installs it when missing and launches it (waiting for it to quit with
// `flag`). True when done.
[[nodiscard]] bool LaunchSiblingApp(LWindow* parent, const char* filePath, uint8_t flag);

// Sends the request record to the running application `appName`; with `wait`, a progress task
// titled `windowTitle` then waits until the application answers or closes the channel. True when
// it was sent (and, with wait, taken).
[[nodiscard]] bool SendToRunningSiblingApp(LWindow* parent,
                                           const char* appName,
                                           const char* argumentText,
                                           bool wait,
                                           const char* windowTitle);

// Installs the application of the descriptor unless it is found already (0), from the first web
// host, then the second; shows the download error and gives 2 when both fail.
[[nodiscard]] int DownloadInstallOnDemandApp(LProgressTask* task,
                                             const LaunchDescriptor& descriptor);
// Fetches "<component id>maci.zip" into the downloads folder from `host` ("/components/<archive>",
// then "/<web folder>/<archive>"), checks it, unpacks it and installs the application.
[[nodiscard]] int DownloadSiblingImage(LProgressTask* task,
                                       const char* host,
                                       const LaunchDescriptor& descriptor);
// Moves the application folder `appName` of the unpacked archive in `unpackedFolder` to the
// user's applications folder, replacing an older copy. 0 installed, 2 failed.
[[nodiscard]] int InstallAppFromUnpackedArchive(LProgressTask* task,
                                                const char* unpackedFolder,
                                                const char* appName);
