#pragma once

#include <string>

namespace prefs {

// The machine's identity as the system records it (/etc/machine-id, else D-Bus's copy of it): 32
// lower-case hexadecimal characters that stay the same for the life of the installation. Per-host
// preference files carry it in their names. "localhost" when neither file holds one. Any thread.
std::string GetHostId();

}  // namespace prefs
