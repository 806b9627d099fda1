#pragma once

#include <string>
#include <vector>

#include "core/files/path.h"

// The files the intake took from its sources (downloaded and then deleted on an FTP server, or
// moved out of a shared folder) wait for their load in the program's data folder, in "Incoming",
// never in a cache: a program that dies before a load has ended loads the file at its next start
// (RequeueIncomingFiles), and a file that does not load is moved to "Not Loaded" beside it, where
// the user finds it. A file is written there under a hidden name (".<name>.XXXXXX", as
// ReplacementFile and the copies write) and renamed to its own when complete, and the folder is
// flushed to the disk (SyncFolderOf) before its source is deleted. A load job for a file of
// the folder deletes the file once it has loaded. Stateless; any thread.
inline constexpr char kIncomingFilesFolder[] = "Incoming";
inline constexpr char kNotLoadedFolder[] = "Not Loaded";

// The folder, made (0700) when missing; false when there is no data folder or the path does not
// fit.
[[nodiscard]] bool GetIncomingFolder(char (&out)[kPathSize]);
// Whether `path` names a file of the folder.
[[nodiscard]] bool IsIncomingFile(const char* path);

// The path in the folder for a file named `sourceName`, where nothing stands yet: the name comes
// from a folder or a server, so it is made safe first (no separators, control bytes or leading
// dots); when it is taken, the first free "<title>-2<ext>", "<title>-3<ext>", ... is used, so that
// a same-named file from another source never overwrites one not yet loaded. Nothing is created:
// the intake thread, the only writer of the folder, writes the file there next. False when the
// name has nothing safe left, there is no folder or no free name fits. A path too long to be used
// is never cut: it is logged, errno is ENAMETOOLONG and `unfit` (when given) gets it whole.
[[nodiscard]] bool FreeIncomingPath(const char* sourceName,
                                    char (&out)[kPathSize],
                                    std::string* unfit = nullptr);
// The same in `folder`.
[[nodiscard]] bool FreePathIn(const char* folder,
                              const char* sourceName,
                              char (&out)[kPathSize],
                              std::string* unfit = nullptr);

// Added to a failed load's stored error that does not name where its file is kept now; %s: there.
inline constexpr char kKeptNotLoadedText[] = "The file is kept as \"%s\".";

// Told once when the start sets aside the received file whose load ended the program
// (received_load_marker.h); %s: where it is kept.
inline constexpr char kSetAsideAfterEndText[] =
    "Tarvel ended while it was loading a received file, which may be what ended it: the file is "
    "not loaded again, and is kept as \"%s\".";

// For a start after an unclean end, before the load worker runs: sets the received file whose load
// ended the last run aside in "Not Loaded" (ReceivedLoadMarker::NextToSetAside), marks the record
// its load began as failed, logs it and tells the load queue's reporter once.
void SetAsideCutOffLoad();

// For the program's start, before any worker runs: removes from every folder the program writes
// through hidden files (its data folder, dictation folders, queues, settings, shared settings and
// its file in the caches folder) the hidden files of writes that the end of an earlier run cut
// off (RemoveLeftTemporaryWritesOfEveryPlace). The intake's folder is none of them: it keeps its
// own for RequeueIncomingFiles.
void RemoveLeftTemporaryWrites();

// For the program's start, before the intake's first pass: removes the hidden files of writes that
// were cut off, but gives those named in `completeDownloads` (whole, their sources' deletion
// recorded before their rename) their own names, and adds a load job (deleting the file once
// loaded) for every file of the folder that the load queue does not hold yet, oldest first. The
// number of jobs added.
int RequeueIncomingFiles(const std::vector<std::string>& completeDownloads = {});

// Moves `path`, a received file whose load failed (one of the folder, or a watched folder's loaded
// in place), into "Not Loaded" under the program's data folder (a free name as FreePathIn gives
// it), so that it is not loaded and failed again at every pass, and logs where it went; `kept`
// gets the new path. False (the file staying) when the move failed.
bool KeepNotLoaded(const char* path, std::string* kept = nullptr);

// `text` with every `loadedPath` in it replaced by `keptPath`, where a file that did not load is
// kept now; `text` as it is for an empty `keptPath`.
std::string NamedWhereKept(std::string text,
                           const std::string& loadedPath,
                           const std::string& keptPath);
// After KeepNotLoaded: every unfinished record loaded from `loadedPath` stores `keptPath`, where
// the file now is ([file] notloadedfile), and its stored load error names it there.
void NameKeptFileInFailedRecords(const std::string& loadedPath, const std::string& keptPath);
