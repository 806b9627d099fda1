#pragma once

#include <cstdint>

#include "core/threads/wait_interface.h"

class ScopedRestore;

class LProgressTask;

// The maker's other programs that the program offers as optional extras, at set-up and from the
// menu. The user ticks rows; they are installed as the maker's install-on-demand programs (into
// the user's applications folder), usually by a second process started with "-installrelated"
// and the hexadecimal mask (bit i: row i). The shared counter "RelatedRuns" (section "Settings" of
// the shared settings file) keeps the user's answer. Main thread unless a comment says otherwise.

// One row of the table: display title; install-on-demand component; the program's short name
// (its folder in the applications folder comes from the product table); a settings key of that
// program; its page on the maker's site (a leading '+': the maker's second site); flags (bit 7
// shown, bit 6 selected); description; administrators only.
struct RelatedProgramRow {
  const char* title;
  const char* component;
  const char* shortName;
  const char* settingsKey;
  const char* webPage;
  uint8_t flags;
  const char* description;
  bool adminOnly;
};

inline constexpr uint8_t kRelatedRowShown = 0x80;
inline constexpr uint8_t kRelatedRowSelected = 0x40;
// The page and the dialog show at most this many rows.
inline constexpr int kMaxRelatedRows = 4;
inline constexpr char kRelatedRunsName[] = "RelatedRuns";
inline constexpr char kRelatedInstallTag[] = "rp";

// The table; ends with a row whose title is empty.
RelatedProgramRow* RelatedProgramsTable();
// Replaces the table (ended by an empty title) until the returned restorer puts the program's
// back.
ScopedRestore SetRelatedProgramsTableForTesting(RelatedProgramRow* table);

// True when the row is not to be offered: its program is installed, or it is for administrators
// and the user is not one.
[[nodiscard]] bool IsRelatedProgramInstalled(const char* shortName, bool adminOnly, bool isAdmin);
// The indexes of the rows to offer (shown, with a pinned archive, and not installed), at most
// kMaxRelatedRows; their number.
int RelatedRowsToOffer(bool isAdmin, int (&rows)[kMaxRelatedRows]);
// RelatedRowsToOffer's count for the running user.
int CountRelatedProgramsNotInstalled();
int CountRelatedProgramsToOffer();

// "RelatedRuns" in the shared settings file.
void SetRelatedRuns(int value);
int GetRelatedRuns();

// The row's page on the maker's site (`out` holds 260 bytes).
void RelatedRowPageUrl(char* out, const RelatedProgramRow& row);

// Installs the row's program unless it is there (the download host, then the web host; checked
// against its pinned digest before anything is unpacked). 0 done, 1 cancelled, 2 failed. On the
// task's thread.
[[nodiscard]] int InstallRelatedRow(LProgressTask* task, const RelatedProgramRow& row);

// The install work for the rows of `mask`, reporting through `wait`: a failed download asks
// "Try Again" or "Skip"; a further failure, once per run, says the web site opens and opens the
// row's page. True when at least one program was installed.
bool InstallMaskedRelatedPrograms(LWaitInterface* wait, uint32_t mask);

// Starts this program's own executable with "-installrelated" and the mask ("%x") on a detached
// thread; true when the thread started.
[[nodiscard]] bool LaunchRelatedInstaller(uint32_t mask);

// The "-installrelated" mode: a wizard with the install page for the rows of `mask`; nothing for 0.
void InstallRelatedPrograms(uint32_t mask);
