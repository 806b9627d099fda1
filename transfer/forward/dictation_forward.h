#pragma once

class Dictation;
class LWaitInterface;

// The settings section of forwarding and its methods ("SendMethod").
inline constexpr char kSendSection[] = "Send";
inline constexpr int kForwardByEmail = 1;
inline constexpr int kForwardToFolder = 2;
inline constexpr int kForwardByFtp = 3;
// The name template of a forwarded file when none is stored.
inline constexpr char kDefaultForwardNameFormat[] = "dctfwd%sender-num%-%dict-num%-%dict-name%";
inline constexpr char kForwardSubject[] = "Tarvel Transcription Forwarded Dictation";
inline constexpr char kForwardDownloadAddress[] = "https://tarvel.example.org/";

// Forwards one dictation by the method of the "Send" settings: writes it as a DCT file named from
// `fileNameTemplate` (made a safe file name, ".dct" appended) into the private "Temp" folder,
// then mails it (e-mail), copies it into the send folder (folder) or uploads it with blanks in its
// name turned to '_' (FTP, also for an unset method). Success writes the record's "status"
// ("Forwarded to ..."), saves the record and wakes the status-file thread. Every failure is
// reported once through `progress` in the program's words. Returns kResultDone,
// kResultCancelled or kResultFailed. Runs on the caller's thread (the progress window's worker).
[[nodiscard]] int ForwardDictation(LWaitInterface* progress,
                                   Dictation* record,
                                   const char* fileNameTemplate);

// The forwarded file's name for `record` without its ".dct": the template expanded and made a
// safe file name; false when nothing is left of it.
[[nodiscard]] bool ForwardFileName(const Dictation& record,
                                   const char* fileNameTemplate,
                                   char* out /* kPathSize bytes */);
