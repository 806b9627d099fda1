#pragma once

#include <cstdint>

#include "core/files/path.h"
#include "core/text/long_string.h"
#include "core/threads/wait_interface.h"
#include "platform/result/operation_result.h"

class ScopedRestore;

// The maker's conversion service, KelvoConverter: one job uploads a source file as a multipart
// HTTP POST, the service converts it, and the job downloads the result. Every failure leaves a
// message in the job and gives 2; a cancel gives 1 without one. The job runs on the caller's
// thread, waiting and cancelling through its wait interface.
//
// The upload carries a user's dictation, so it goes only over a connection with TLS and a verified
// peer (NetworkServices::HttpsConnect), and the result comes back over HTTPS; without network
// services that provide TLS the job fails at the connect step and nothing leaves the machine.
// Tests of the request bytes allow a plain connection (AllowPlainConnectionForTesting).
class OnlineConversion {
 public:
  static constexpr char kBoundary[] = "Ho6Vg9Ld3Qc3Yu4Pp3Yk3Vu8Me7";
  static constexpr char kUploadPath[] = "/audio_upload";
  static constexpr char kDownloadPathFormat[] = "/out/%s";
  static constexpr int kUploadTimeoutMs = 300000;
  static constexpr uint64_t kFilePieceBytes = 4096;
  // The service protocol's fixed number in front of the file size in the result name.
  static constexpr int32_t kResultNameNumber = 1593572468;

  // Messages.
  static constexpr char kFailedToOpen[] = "Failed to open file";
  static constexpr char kEmptyFile[] = "File size is 0";
  static constexpr char kCannotConnect[] = "Cannot connect to KelvoConverter";
  static constexpr char kFailedToRead[] = "Failed to read file";
  static constexpr char kCannotUpload[] = "Cannot upload file to KelvoConverter";
  static constexpr char kCannotDownload[] = "Cannot download file from KelvoConverter";
  static constexpr char kUploading[] = "Uploading the source file to KelvoConverter";
  static constexpr char kDownloading[] = "Downloading the destination file from KelvoConverter";

  // Usage statistics (user settings).
  static constexpr char kStatsKey[] = "UsageStats";
  static constexpr char kStatsName[] = "KelvoConv";
  static constexpr char kLastFailed[] = "LastFailed";
  static constexpr char kLastFailedReason[] = "LastFailedReason";
  static constexpr char kCancelledReason[] = "Cancelled";

  char destinationPath[kPathSize] = {};  // empty: the job chooses one in the caches folder
  char errorMessage[kPathSize] = {};     // empty until a step fails
  int32_t kind = 0;                      // sent as the "setting" field
  char sourcePath[kPathSize] = {};
  char targetExtension[kPathSize] = {};  // such as ".wav": the "input" field, a chosen suffix

  // Copies the texts and clears the destination and the message.
  void Init(const char* source, const char* extension, int32_t conversionKind);
  // Sends the source; on 0 `answer` holds the name of the result on the service.
  [[nodiscard]] int Upload(LWaitInterface* wait, LLongString* answer);
  // Fetches the result named `answer` into the destination (chosen when empty). A destination the
  // job chose is deleted again when the download fails.
  [[nodiscard]] int Download(LWaitInterface* wait, const char* answer);
  // Upload, then download, with status texts and one progress bar over both.
  [[nodiscard]] int Run(LWaitInterface* wait);
  // Run, then the usage statistics: a success counted, a failure and its reason recorded.
  [[nodiscard]] static int RunAndRecord(LWaitInterface* wait, OnlineConversion* job);

  // Where the result named `answer` goes in `folder`: the answer's last path component made a
  // safe file name. False (and `out` empty) when nothing of it is usable or the path does not fit.
  [[nodiscard]] static bool ResultPathIn(const char* folder,
                                         const char* answer,
                                         char (&out)[kPathSize]);
  // The address of the result named `answer` on the service (the name URL-encoded); false when it
  // does not fit a path's room.
  [[nodiscard]] static bool ResultAddress(const char* answer, LLongString* out);

  // The result name of a source of `fileSize` bytes: the SHA-256 of the fixed number and the size
  // (as a signed 32-bit number) in decimal, as 64 hexadecimal digits.
  static void MakeResultName(int64_t fileSize, char* out);

 private:
  void SetMessage(const char* text);
};

// The service's host (host or host:port). A placeholder until the service is named; tests point it
// at a loopback server.
inline constexpr char kOnlineConversionHost[] = "convert.orvanto.com";
const char* GetOnlineConversionHost();
// Replaces the host (the text must outlive its use) until the returned restorer puts back
// kOnlineConversionHost.
ScopedRestore SetOnlineConversionHostForTesting(const char* host);
// Lets the job use a plain TCP connection, for tests against a loopback server, until the
// returned restorer forbids it again.
ScopedRestore AllowPlainConnectionForTesting();
