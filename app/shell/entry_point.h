#pragma once

// The program's road from process start to the running application. Main thread, once per process.

// Creates the program-wide objects that the start relies on, in their order.
void CreateProgramWideObjects();

// What the landed stand-ins wait for: the X11 back end when DISPLAY is set (headless otherwise),
// the plain HTTP client behind the network services, and FFmpeg as the audio engine's decoder.
void StartPlatformServices();

// Creates the application's delegate and runs the event loop until the application terminates;
// the delegate's exit status then (0 but for a handed-over file request that failed).
int RunApplication();

// main: the program-wide objects, the process set-up, the installer bookkeeping, the settings
// migration, the command-line modes (a mode ends the process with its status), the components
// that the program carries, and the application.
int TarvelMain(int argc, char** argv);
