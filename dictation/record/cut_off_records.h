#pragma once

// What a run that ended in the middle of a load leaves in the current folder, and how the next
// start after such an end deals with it. Stateless; any thread.

// Whether the record sound `wavPath` holds at least one frame: a WAV file whose data, counted from
// the start of its "data" chunk to the file's end (its sizes may never have been written), holds
// one block or more. A file that is no WAV but holds something counts as sound, so that nothing
// of the user's is taken for empty; a missing file or a bare header does not.
[[nodiscard]] bool SoundHoldsAFrame(const char* wavPath);
