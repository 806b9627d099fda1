#pragma once

#include <functional>

#include "core/text/long_string.h"

// Opening URLs, files, folders and settings panes with the user's applications (the platform's
// opener, xdg-open). Stateless; any thread.

// The buffer size in which OpenUrlOrPath builds a URL.
inline constexpr size_t kOpenUrlBufferSize = 8194;
// Settings of the commands that stand in for the system's settings panes (a command line, split
// into arguments; empty for none).
inline constexpr char kPaneCommandKey[] = "Settings";
inline constexpr char kSoundSettingsCommandName[] = "SoundSettingsCommand";
inline constexpr char kAccessibilitySettingsCommandName[] = "AccessibilitySettingsCommand";
// What opens the sound settings when the setting is empty, used only when the program is found.
inline constexpr char kDefaultSoundSettingsCommand[] = "gnome-control-center sound";

// Whether `text` is a well-formed URL text: only characters that URLs allow, and every "%"
// followed by two hexadecimal digits.
bool IsValidUrlText(const char* text);

// The URL of `text`: the text itself when it is valid, else the text percent-escaped as UTF-8
// bytes with the characters !*'"();:@&=+$,/?%#[] (and letters, digits, "-", ".", "_", "~") kept.
void MakeUrl(const char* text, LLongString* out);

// The "file://" URL of the absolute `path`, every byte but letters, digits, "-._~" and "/"
// percent-escaped.
void MakeFileUrl(const char* path, LLongString* out);

// Opens `text`: a text containing "file://" opens the path from its eighth character on as a file
// URL; a text beginning with "/" opens that path as a file URL; any other text as a URL, with
// "http://" put before it when it holds no "://". True when the opener was started.
[[nodiscard]] bool OpenUrlOrPath(const char* text);

// Opens `text` as OpenUrlOrPath does; what the opener prints (its complaints and those of the
// programs it tries) goes to the daily log, not the terminal, and when the desktop could not open
// it (no program for the file or the address), `failed` runs on the main thread, so that the user
// can be told what to open by hand.
void OpenUrlOrPathOrTell(const char* text, std::function<void()> failed);

// Shows `path` in the file manager: the folder holding it, or for a folder the folder itself (the
// folder that holds its first entry that is neither a folder nor a link).
[[nodiscard]] bool RevealInFinder(const char* path);

// Start the commands configured for the sound settings and for the accessibility settings. With
// no command configured (and, for sound, the default not found) nothing happens and the result is
// false.
[[nodiscard]] bool OpenSoundPreferences();
bool OpenAccessibilityPrivacyPane();

// Runs a handler of the keyboard-settings script. There is no script runner on this system, so
// the answer is always -1 ("no result").
[[nodiscard]] int RunKeyboardSettingsScript(const char* functionName);
