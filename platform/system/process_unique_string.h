#pragma once

namespace sys {

// A string that is unique to this process: made from the kernel's random numbers and the process
// id the first time this process asks for it, and the same for the rest of its life (a forked
// child makes its own). The form is a random UUID, "-", the process id in hexadecimal, "-", 16
// hexadecimal digits of a second random number. Any thread; the text stays valid.
const char* ProcessUniqueString();

}  // namespace sys
