#pragma once

#include <cstddef>
#include <string>

namespace appkit {

// Character and word edges in UTF-8 text, for the editing keys of the text view and of
// single-line fields, and what makes a word for link detection.

// Whether a byte continues a multi-byte character.
bool IsContinuationByte(char c);
// In UTF-8 text by bytes: the end of the character at `offset` (the text's size at its end) and
// the start of the one before it (0 at the start).
size_t NextCharacterEdge(const std::string& text, size_t offset);
size_t PreviousCharacterEdge(const std::string& text, size_t offset);

// Whether a code point belongs to a word: letters, digits, the underscore and characters beyond
// ASCII other than spaces and general punctuation (U+2000..U+206F).
bool IsWordCharacter(char32_t c);
// Whether a byte of UTF-8 text continues a word, for link detection: an ASCII letter or digit, or
// any byte of a multi-byte character.
bool IsWordByte(char c);
// In UTF-8 text by bytes: the start of the word before `offset` (skipping what is not word first),
// for Ctrl+Left and Ctrl+Backspace.
size_t PreviousWordEdge(const std::string& text, size_t offset);
// The end of the word after `offset`, for Ctrl+Right and Ctrl+Delete.
size_t NextWordEdge(const std::string& text, size_t offset);

}  // namespace appkit
