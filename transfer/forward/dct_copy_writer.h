#pragma once

class Dictation;
class LWaitInterface;

// Messages of the DCT copy.
inline constexpr char kDctCopyStatus[] = "Saving file...";
inline constexpr char kDctCopyKeyMissing[] = "Encryption key not set for this Dictation";
inline constexpr char kDctCopyAttachmentFailed[] = "Couldn't load attachment";
inline constexpr char kDctCopyAudioFailed[] = "Couldn't load audio file";
inline constexpr char kDctCopySaveFailed[] = "Couldn't save DCT file";

// Writes `record` as a DCT container at `path`: its sender fields, number, date, name, priority,
// notes and attachment files, and its audio ("<base>.wav", or the channel files "<base>_<n>.owf"
// numbered 1 .. [file] "nowf" when that is 1 or more) compressed by the DCT channel writer. With
// Settings "Reencrypt" on, the container is enciphered with the key stored for the record's sender
// ("encrypt" / "key<senderid>"). The file is written beside `path` and replaces it only when
// complete (mode 0600), so a cancel or a failure leaves nothing new at `path`. Progress, the
// status line and one message per failure go through `progress` (may be null). Returns
// kResultDone, kResultCancelled or kResultFailed. Runs on the caller's thread.
[[nodiscard]] int WriteDictationDctCopy(LWaitInterface* progress,
                                        Dictation* record,
                                        const char* path);
