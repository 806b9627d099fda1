#pragma once

// Message ids that the load and speech-to-text workers post to the main window's ports.
inline constexpr int kLoadMsgRecordChanged = 19;  // payload: the record's .dat path
inline constexpr int kLoadMsgLoadCompleted = 20;  // payload: the record's .dat path
inline constexpr int kSpeechMsgStarted = 21;      // payload: {path, ""} (PostPathAndText)
inline constexpr int kSpeechMsgText = 23;         // payload: {path, text}
inline constexpr int kLoadMsgNotice = 27;         // payload: the notice record's .dat path
inline constexpr int kLoadMsgKeyPrompt = 29;      // payload: the file name, its zero, u32 sender id
inline constexpr int kLoadMsgJobFailed = 34;
inline constexpr int kLoadMsgJobStarted = 37;
inline constexpr int kLoadMsgQueueEmpty = 38;
