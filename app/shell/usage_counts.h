#pragma once

// The usage-count file "TarvelCounts.txt" in the user's caches folder, which carries the
// program's usage counters from run to run. Main thread.
class UsageCounts {
 public:
  static constexpr char kFileName[] = "TarvelCounts.txt";

  // Removes the file (a new installation starts counting afresh); nothing when it is not there.
  static void DeleteFile();
};
