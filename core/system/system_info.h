#pragma once

// Questions to the system about accessibility trust, device names, mail settings and processors.
// Stateless; any thread.

// Names under which a device's product name is kept in its sysfs folder.
inline constexpr char kUsbProductFile[] = "product";        // USB devices
inline constexpr char kUsbDeviceMarkerFile[] = "idVendor";  // present in every USB device folder
inline constexpr char kFireWireProductFile[] = "model_name";
inline constexpr char kFireWireUnitMarkerFile[] = "specifier_id";

// Whether the program may observe and control other programs' windows: true before the version
// that asks the user (10.14), else IsAccessibilityTrustedPrompt.
bool IsAccessibilityTrusted();
// The system's answer, which may come with its prompt; this system needs no grant (true).
bool IsAccessibilityTrustedPrompt();

// The product name of the device whose sysfs folder is `deviceFolder` (the registry entry), into
// `out` (260 bytes): for a USB device (its folder holds "idVendor") the file "product"; for a
// FireWire unit (its folder holds "specifier_id") the file "model_name"; otherwise, or when that
// file is missing or empty, the entry's name (the folder's own name). One line, without its end.
void GetIoDeviceProductName(char* out, const char* deviceFolder);

// The SMTP host and mail account that the desktop configures for the user (260 bytes each). This
// system keeps no such settings: both stay empty and the result is false.
bool GetSystemMailSettings(char* smtpHost, char* mailAccount);

// How many processors this program may run on: its CPU affinity (a program pinned to one core, or
// in a container limited to a set of cores, counts those), at least 1; the online count when the
// affinity cannot be read. Decoders and encoders size their threads by it: more threads than cores
// only add switching.
int UsableProcessorCount();
