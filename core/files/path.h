#pragma once

#include <cstddef>
#include <string>

// Taking paths apart and putting them together in fixed 260-byte buffers. A path is a
// NUL-terminated byte string as the file system gives it; no function changes letter case or
// normalises anything. When a path is taken apart both "/" and "\" count as separators; joining
// inserts "/". Every function that writes a path writes at most kPathMaxChars characters and the
// NUL into a caller's buffer of kPathSize bytes and returns false when the result had to be cut:
// a cut path names another file, so callers treat it as an error (the buffer then holds the cut
// text). Unless a comment says so, the output may not be one of the inputs. Stateless; any thread
// may call these.

inline constexpr size_t kPathSize = 260;
inline constexpr size_t kPathMaxChars = kPathSize - 1;
// The most characters of the folder that PathJoin keeps, so that a separator always fits.
inline constexpr size_t kJoinFolderMaxChars = 258;

// Results of CheckFileName.
inline constexpr int kFileNameOk = 0;
inline constexpr int kFileNameEmpty = 1;
inline constexpr int kFileNameTooLong = 2;
inline constexpr int kFileNameLeadingDot = 4;
inline constexpr int kFileNameControlChar = 5;
inline constexpr int kFileNameSeparator = 6;

// True for "/" and "\".
inline bool IsPathSeparator(char c) {
  return c == '/' || c == '\\';
}

// out = folder (at most 258 characters of it), "/" unless the folder is empty or already ends in
// a separator, then name and extension. `out` may be the folder buffer itself. False when the
// folder or the whole result was cut.
[[nodiscard]] bool PathJoin(char (&out)[kPathSize],
                            const char* folder,
                            const char* name,
                            const char* extension);

// PathJoin, then while something exists at the result the name becomes "name_0", "name_1", ...
// (the name is shortened when the number would otherwise be cut off). False when the folder and
// extension leave no room for a name that is not cut, or no numbered name of this form fits.
[[nodiscard]] bool PathMakeUnique(char (&out)[kPathSize],
                                  const char* folder,
                                  const char* name,
                                  const char* extension);

// `fileName` in `folder`; while something exists there, the name with "_1", "_2", ... before its
// extension (from its last dot; a leading dot starts no extension), shortened as PathMakeUnique
// does. The free name of a file that must not replace one that is there.
[[nodiscard]] bool PathNextFreeName(char (&out)[kPathSize],
                                    const char* folder,
                                    const char* fileName);

// The path up to its last separator, without it; "/" for "/a", empty for "a".
[[nodiscard]] bool PathGetFolder(char (&out)[kPathSize], const char* path);
// The path up to the first separator at index 2 or later: "/Volumes" for "/Volumes/Disk/x", "C:"
// for "C:\x"; the whole path when there is none.
[[nodiscard]] bool PathGetRoot(char (&out)[kPathSize], const char* path);
// The text after the last separator.
[[nodiscard]] bool PathGetFileName(char (&out)[kPathSize], const char* path);
// The extension with its dot (".gz" for "a/b.tar.gz"), from the last "." after the last separator;
// empty when there is none. ".profile" is all extension.
[[nodiscard]] bool PathGetExtension(char (&out)[kPathSize], const char* path);
// The file name without its extension; a name whose only dot is its first character stays whole.
[[nodiscard]] bool PathGetFileTitle(char (&out)[kPathSize], const char* path);
// The path with its extension replaced by `extension` (given with its dot), or with it appended
// when the path has none; an empty extension removes it. A dot at index 0 of the path is not an
// extension (".x" with ".y" gives ".x.y").
[[nodiscard]] bool PathChangeExtension(char (&out)[kPathSize],
                                       const char* path,
                                       const char* extension);

// Whether `name` can be a file name of ours: one of the kFileName* codes, checked in their order;
// of a control character and a separator, the first one met decides.
[[nodiscard]] int CheckFileName(const char* name);

// Copies `in` leaving out control characters, the characters ":", "\" and "/", and every "." that
// would start the result; keeps at most 259 characters (a file name made from a title, so a cut
// name is still a name). True when the result is not empty.
[[nodiscard]] bool PathToSafeFileName(const char* in, char (&out)[kPathSize]);

// Copies `in` with a "\" before each "`" and each '"'. Output at most 259 characters; the copy ends
// before the first character that no longer fits whole. Never hand the result to a shell: the
// program starts child processes with argument vectors.
void QuoteForShell(const char* in, char (&out)[kPathSize]);

// True when `path` fits a path buffer whole (at most kPathMaxChars characters).
[[nodiscard]] bool PathFits(const char* path);
// What the user is told of a path that does not fit a path buffer: a cut path would name another
// file, so such a path is refused, and the message names it whole.
std::string PathTooLongMessage(const std::string& path);
