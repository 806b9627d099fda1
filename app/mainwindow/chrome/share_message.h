#pragma once

#include <string>

// The text of the post that the main window's share commands open on a social-network site.
inline constexpr char kShareMessageText[] = "I just downloaded Tarvel Transcription. Try it here: ";

// The post's status text for a query value: the message percent-encoded (every byte but ASCII
// letters, digits and "!-._~"), followed by `link` as given.
std::string ShareMessage(const char* link);
