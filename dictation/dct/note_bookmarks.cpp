/*
 * Moves bookmarks written in a text into a bookmark list in one forward pass. Each "@" is tried as
 * the start of a bookmark; on a match the plain text since the previous match is appended to a
 * remainder, and the scan resumes behind the match. Both arguments stay untouched until the scan
 * is over, when the list is filled and the remainder replaces the notes.
 */
#include "dictation/dct/note_bookmarks.h"

#include <cctype>
#include <cstring>
#include <ctime>

#include "core/text/containers.h"
#include "core/text/short_string.h"
#include "core/time/time_text.h"
#include "dictation/record/bookmark_list.h"

namespace {

constexpr uint64_t kMinNotesLength = 6;
constexpr uint64_t kMaxHourDigits = 9;

struct FoundBookmark {
  int64_t positionMs = 0;
  LShortString description;
};

uint64_t CountDigits(const char* text, uint64_t at, uint64_t length) {
  uint64_t n = 0;
  while (at + n < length && isdigit(static_cast<unsigned char>(text[at + n])))
    ++n;
  return n;
}

// Whether a bookmark starts at `at` (an "@"); its end (after its line end) in `end`.
bool ParseBookmark(const char* text,
                   uint64_t at,
                   uint64_t length,
                   FoundBookmark& found,
                   uint64_t& end) {
  uint64_t p = at + 1;
  uint64_t hours = CountDigits(text, p, length);
  if (hours == 0 || hours > kMaxHourDigits)
    return false;
  // For "@1:02:03 Intro" at 0, p is 1 and one hour digit puts the minutes at 3, the seconds at 6
  // and the blank at 8.
  uint64_t minutesAt = p + hours + 1;
  uint64_t secondsAt = minutesAt + 3;
  uint64_t blankAt = secondsAt + 2;
  // The bound on blankAt is tested first, as it covers all the other positions read here.
  if (blankAt >= length || text[p + hours] != ':' || CountDigits(text, minutesAt, length) != 2 ||
      text[minutesAt + 2] != ':' || CountDigits(text, secondsAt, length) != 2 ||
      text[blankAt] != ' ')
    return false;
  // Nine hour digits make at most 15 characters, and ".000" with its terminator brings that to 20.
  // Raising kMaxHourDigits has to respect this size.
  char time[32];
  memcpy(time, text + p, blankAt - p);
  memcpy(time + (blankAt - p), ".000", 5);
  found.positionMs = ParseTimeText(time);
  uint64_t lineEnd = blankAt + 1;
  while (lineEnd < length && text[lineEnd] != '\n')
    ++lineEnd;
  uint64_t descriptionLength = lineEnd - (blankAt + 1);
  if (descriptionLength > LShortString::kSize - 1)
    descriptionLength = LShortString::kSize - 1;
  memcpy(found.description.Data(), text + blankAt + 1, descriptionLength);
  found.description.Data()[descriptionLength] = 0;
  end = lineEnd < length ? lineEnd + 1 : lineEnd;
  return true;
}

}  // namespace

int TakeBookmarksFromNotes(LLongString& notes, BookmarkList& bookmarks) {
  if (notes.length < kMinNotesLength)
    return 0;
  const char* text = notes.c_str();
  const uint64_t length = notes.length;
  LLongString rest;
  LVector<FoundBookmark> found;
  uint64_t copied = 0;
  for (uint64_t i = 0; i < length; ++i) {
    if (text[i] != '@')
      continue;
    FoundBookmark bookmark;
    uint64_t end = 0;
    if (!ParseBookmark(text, i, length, bookmark, end))
      continue;
    if (!found.Add(bookmark))
      continue;  // no room to keep it: the text stays in the notes
    rest.AppendBytes(text + copied, i - copied);
    copied = end;
    // The loop's ++i then lands on `end`, so an "@" inside a description already taken is not
    // tried again.
    i = end - 1;
  }
  if (found.IsEmpty())
    return 0;
  rest.AppendBytes(text + copied, length - copied);
  time_t now = time(nullptr);
  for (uint64_t n = found.count; n-- > 0;)
    bookmarks.Add(found[n].positionMs, now, found[n].description);
  notes = static_cast<LLongString&&>(rest);
  return static_cast<int>(found.count);
}
