#pragma once

// The controller windows' messages, shown in an "OK" box captioned with the product name.
inline constexpr char kControllerMessageCaption[] = "Tarvel";
inline constexpr char kControllerOpenFailedText[] = "Controller could not be opened.";
inline constexpr char kControllerInitFailedText[] = "Controller initialization failed.";
// The text under the command lists.
inline constexpr char kTapLockNoteText[] =
    "* indicates a command that is affected by the tap lock option";
