#pragma once

#include <string>

// The title filter every menu and item title passes: "&&" becomes "&", a single "&" (a mnemonic
// mark) is dropped, everything from the first tab on is cut, and at most 259 bytes are kept (cut
// at a character boundary). A null title gives "".
std::string FilterMenuTitle(const char* title);
// The byte index in FilterMenuTitle(title) of the letter that a single "&" marks (the mnemonic);
// -1 when the title marks none.
int MenuTitleMnemonicIndex(const char* title);
