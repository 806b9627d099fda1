#pragma once

#include <cstdint>

#include "audio/stream/sound_source.h"
#include "core/text/long_string.h"

class LWaitInterface;

// The messages that OpenSoundFile and its plug-in route show when a file cannot be opened.
// Stateless; any thread (the wait interface is the caller's).

// Where the messages point the user to.
inline constexpr char kSupportedFormatsPage[] = "https://www.orvanto.com/tarvel/formats";
inline constexpr char kCodecsPage[] = "https://www.orvanto.com/tarvel/codecs";
inline constexpr char kPluginsPage[] = "https://www.orvanto.com/tarvel/plugins";

// What a DSS recording encrypted with its author's password is told with (its path).
inline constexpr char kEncryptedDssText[] =
    "Cannot open the file \"%s\" because it is encrypted. Tarvel plays DSS recordings that were "
    "saved without encryption.";

// What a DSS recording that no route can read is told with (its path): its header is damaged, or
// it is no DSS recording at all.
inline constexpr char kDssUnreadableText[] =
    "Cannot open the file \"%s\". It is possibly either corrupt or not a DSS recording.";

// The most bytes of a missing-plug-in message, its NUL included.
inline constexpr uint64_t kPluginMessageSize = 520;

// The text for a file at `path` whose last attempt ended with `status`, by the status and then by
// the file's extension (case-insensitive); `tempWavPath` is the converter output the message may
// name. Status 20 (kSourceNoSound: nothing of the file's sound decodes) has its own text whatever
// the extension.
void ComposeOpenErrorText(LLongString& out,
                          int32_t status,
                          const char* path,
                          const char* tempWavPath);

// When `path` is a folder, or no file there can be read, shows that through `wait`'s
// ReportMessage and returns true: that is the reason, whatever the readers' statuses say.
bool ReportPathProblem(LWaitInterface* wait, const char* path);

// Shows ComposeOpenErrorText for `failed` (null: status 1) through `wait`'s ReportMessage. Returns
// 0.
int ReportOpenError(LWaitInterface* wait,
                    const LSoundSource* failed,
                    const char* path,
                    const char* tempWavPath);

// The message of a plug-in that cannot be found for `extension` (with its dot); `pluginKnown`
// tells whether the extension has a plug-in name at all. At most kPluginMessageSize - 1 bytes.
void ComposeMissingPluginText(LLongString& out, const char* extension, bool pluginKnown);
