#pragma once

class LMacWindow;

// Checks of typed times ("0:01:30.5"): the characters a time input accepts while typing, and the
// whole text before it is read as a time. Stateless; any thread.

// The character filter of time inputs: true when the proposed text is empty or made only of
// digits, ':' and '.'. The window is not read (the toolkit's filters are asked with theirs).
bool TimeTextFilter(LMacWindow* window, const char* text);

// True when the text is not empty, holds only digits, ':' and '.', and has no "::" or "..".
bool IsTimeText(const char* text);
