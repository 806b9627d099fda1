#pragma once

// The platform's optional YUV conversion functions, looked up by name in the running process. The
// YUV converters ask for them before each conversion between format 0 and formats 9 and 10. No
// library of this system provides them, so the look-up finds none, HasVImageYuvFunctions answers
// false and the converters run their own kernels.

// Looks each still-missing function up by name (dlopen of the program itself, dlsym) when the
// system version is 10.10 or later; a failed look-up leaves its pointer null and is tried again
// on the next call. Any thread; pointers are published only once found.
void LookUpVImageYuvFunctions();

// True when the system version is 10.10 or later and all four functions were found.
bool HasVImageYuvFunctions();
