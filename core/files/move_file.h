#pragma once

// Moves the file `from` to `to`, replacing a file there, as rename does. Across file systems (where
// rename fails with EXDEV) the file is copied whole beside `to` and renamed in (CopyOrReplaceFile),
// and only then is `from` removed. True when the file is at `to` and gone from `from`; on false it
// is still whole at `from`, and no part of a copy is left at `to`. Stateless; any thread may call
// it.
[[nodiscard]] bool MoveFile(const char* from, const char* to);
