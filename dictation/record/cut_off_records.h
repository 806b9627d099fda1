#pragma once

// What a run that ended in the middle of a load leaves in the current folder, and how the next
// start after such an end deals with it. Stateless; SoundHoldsAFrame on any thread,
// MarkCutOffLoads on the start's, before the load worker runs.

// The stored reason of a record whose load the program's end cut off.
inline constexpr char kLoadCutOffText[] =
    "The load was cut off when Tarvel ended. The file can be loaded again.";

// Whether the record sound `wavPath` holds at least one frame: a WAV file whose data, counted from
// the start of its "data" chunk to the file's end (its sizes may never have been written), holds
// one block or more. A file that is no WAV but holds something counts as sound, so that nothing
// of the user's is taken for empty; a missing file or a bare header does not.
[[nodiscard]] bool SoundHoldsAFrame(const char* wavPath);

// For a start after an unclean end: every record of the current folder whose load did not end
// ([file] loadcomplete "false") and that stores no reason gets kLoadCutOffText as its reason, and
// its sound is removed when it holds no frame (a conversion cut off at its start). Logged. The
// number of records marked.
int MarkCutOffLoads();
