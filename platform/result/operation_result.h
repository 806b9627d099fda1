#pragma once

// The result of a long operation that the user can cancel (copies, downloads, installs, runs of
// other programs, progress tasks): done, cancelled or failed. The numbers are the contract; results
// travel as int through wait interfaces and worker threads. Usable from every layer.
inline constexpr int kResultDone = 0;
inline constexpr int kResultCancelled = 1;
inline constexpr int kResultFailed = 2;
