#pragma once

#include "core/text/long_string.h"

class BookmarkList;

// Bookmarks written into a sender's notes: a line part "@<hours>:<mm>:<ss> <description>" up to
// the end of its line becomes a bookmark at that time (created now) and leaves the notes together
// with its line end, so no empty line stays behind. Hours have at most nine digits. An "@" that
// does not start this form stays in the notes as it is. Notes of fewer than six characters are
// left alone. Returns the number of bookmarks taken; `notes` changes only when there was one.
// Bookmarks reach the list so that it holds them in the order of the notes.
int TakeBookmarksFromNotes(LLongString& notes, BookmarkList& bookmarks);
