#pragma once

#include <cstddef>
#include <string>

namespace appkit {

// Word edges in UTF-8 text by bytes, for the editing keys of single-line fields and for link
// detection: a word is a run of ASCII letters and digits and of multi-byte characters.

// Whether a byte continues a word.
bool IsWordByte(char c);
// The start of the word before `offset` (skipping what is not word first), for Ctrl+Left and
// Ctrl+Backspace.
size_t PreviousWordEdge(const std::string& text, size_t offset);
// The end of the word after `offset`, for Ctrl+Right and Ctrl+Delete.
size_t NextWordEdge(const std::string& text, size_t offset);

}  // namespace appkit
