#pragma once

#include <atomic>
#include <cstdint>

class Dictation;
class LQueuedNotifyDataHandler;
class LWaitInterface;

// What LoadDctDictation works on: the record whose [file] loadfile names the container, and the
// flag it sets when the container was only a notice.
struct DctLoadContext {
  Dictation* record = nullptr;
  uint8_t notice = 0;
};

inline constexpr char kDctLoadTitle[] = "Loading dictation file";
inline constexpr char kDctKeySection[] = "encrypt";
inline constexpr char kDctKeyNameFormat[] = "key%u";
inline constexpr char kDctKeyMissing[] =
    "Unable to load an encrypted recording because the decryption key has not been set. Please "
    "enter the decryption key and try to load the dictation again.";
inline constexpr char kDctNotesMoved[] =
    "The notes for this dictation are too long to display in the notes window. They have been "
    "moved to an attachment called \"%s\".";
inline constexpr char kDctCodecMissing[] =
    "Unable to open dct or wav file because audio compression codec is not installed on this "
    "computer or file is corrupt.\n\nThe help pages on audio codecs tell which codecs are needed "
    "and how to install them.";
inline constexpr char kDctCannotWriteAudio[] = "Couldn't open audio file for output";
inline constexpr char kDctConversionFailed[] = "Audio conversion failed";
// Notes of this many bytes or more go to an attachment.
inline constexpr uint64_t kDctMaxNotesBytes = 102400;

// How often a load waiting for the typist's answer to the key question looks at it.
inline constexpr int kDctKeyPromptPollMs = 100;

// The typist's answer to the key question a load waits on: 0 while the question is open, 1 when
// no key was given (the typist cancelled, or the load queue stopped), 2 or more when a key was
// stored. The load resets it before it asks; the main window writes the answer.
std::atomic<uint32_t>& KeyPromptAnswer();

// Where a load asks for the key of an enciphered container whose sender has none stored: message
// kLoadMsgKeyPrompt with the container's file name, its zero and the sender id (u32) goes to the
// port, and the load waits for KeyPromptAnswer. Null (the default) refuses such a container at
// once. Set by the main window while its workers run; any thread.
void SetDctKeyPromptPort(LQueuedNotifyDataHandler* port);

// Loads the container named by the record's [file] loadfile into the record: sender details,
// name, priority, notes (with the bookmarks written in them), attachments, the raw channel files
// "<base>_<n>.owf" and the audio as "<base>.wav". An enciphered container is read with the
// sender's key from the settings (section "encrypt", scrambled value "key<sender id>"); without
// one the typist is asked once when a key-prompt port is set, and the container is refused when
// still no key is stored. 0 loaded, 1 cancelled, 2 failed (the message went to the reporter); what
// was written before a failure stays in the record.
[[nodiscard]] int LoadDctDictation(LWaitInterface* reporter, DctLoadContext& context);
