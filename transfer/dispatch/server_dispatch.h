#pragma once

class Dictation;
class LWaitInterface;

// Messages of the transcript upload.
inline constexpr char kUploadingTranscriptStatus[] = "Uploading transcript";
inline constexpr char kInvalidTranscriptFile[] = "Invalid transcript file";

// Sending a finished transcript back to the dictation server the dictation came from.
class ServerDispatch {
 public:
  // Logs on to the server of the record's receive source ([Velmora] "IncomingSection"), uploads
  // the file at `path` under `name` as the transcript [Velmora] "TranscriptID" and logs off. A
  // failed step reports the request's words through `progress` and ends the upload (a failed
  // log-on without a log-off). Returns kResultDone, kResultCancelled or kResultFailed. Runs on
  // the caller's thread (the progress window's worker).
  [[nodiscard]] static int UploadTranscript(LWaitInterface* progress,
                                            Dictation* record,
                                            const char* path,
                                            const char* name);
};
