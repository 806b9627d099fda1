#pragma once

// Forgets the drag whose promised files were fetched (each test starts without one).
void ForgetPromisedFilesForTesting();
