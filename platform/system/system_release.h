#pragma once

#include <string>

class ScopedRestore;

namespace sys {

// What the program tells about the system it runs on, wherever it sends or shows the system's
// name and version: the system's name, the distribution from os-release and the kernel's
// release. The version that the program's own logic branches on stays the fixed one of
// os_version.h. Any thread.

inline constexpr char kSystemName[] = "Linux";
// The system's tag after the program's version in the maker's queries ("0.1LINUX").
inline constexpr char kSystemVersionTag[] = "LINUX";

// The distribution as os-release names it: PRETTY_NAME, else NAME and VERSION_ID, else "Linux"
// ("Debian GNU/Linux 12 (bookworm)").
std::string DistributionName();
// The kernel's release as uname gives it ("6.1.0-18-amd64").
std::string KernelRelease();
// The leading numbers of the kernel's release (6, 1, 0); missing ones are 0.
void GetKernelVersion(unsigned* major, unsigned* minor, unsigned* patch);
// "<distribution>, Linux <kernel release>": how the system is shown to people.
std::string SystemDescription();

// Reads os-release from `path` instead of /etc/os-release (then /usr/lib/os-release), and tells
// `kernelRelease` in place of the kernel's, until the returned restorer puts the system's back.
ScopedRestore SetSystemReleaseForTesting(const char* osReleasePath, const char* kernelRelease);

}  // namespace sys
