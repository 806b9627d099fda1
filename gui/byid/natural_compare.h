#pragma once

// Compares two zero-terminated texts so that numbers inside them order by value ("x9" before
// "x10"): where both texts hold a run of digits, the runs compare as numbers of any length
// (leading zeros skipped, then the longer run is the larger, then digit by digit); equal numbers
// go on after the runs, and texts that end right after equal runs compare by the runs' lengths.
// Other characters compare without regard to letter case. Only the sign of the result counts:
// negative, 0 or positive. Any thread.
int NaturalCompare(const char* a, const char* b);

// Compares the digit runs [a, aEnd) and [b, bEnd) by value: -1, 0 or 1.
int CompareDigitRuns(const char* a, const char* aEnd, const char* b, const char* bEnd);
