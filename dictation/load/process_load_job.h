#pragma once

class Dictation;
class LWaitInterface;
class LoadJob;
class LQueuedNotifyDataHandler;

// Messages shown by the load.
inline constexpr char kUnsupportedFormat[] = "The %s format is not supported by Tarvel.";
inline constexpr char kAlreadyInList[] =
    "One or more files were not added because those files are already exist in the list";
inline constexpr char kInvalidMediaType[] = "Invalid or unsupported media file type.";
inline constexpr char kFailedToConvert[] = "Failed to convert audio file.";
inline constexpr char kFailedToLoad[] = "Failed to load file.";
inline constexpr char kDeleteFailed[] =
    "Attempt to delete the file \"%s\" failed. It is possible that the folder is read only or "
    "your do not have delete access rights on the folder.";
// For the daily log: a source the load would delete that was written to while it loaded, or that
// a writer holds open.
inline constexpr char kChangedWhileLoadedLog[] =
    "The file \"%s\" was written to, or held open for writing, while Tarvel loaded it: it is "
    "kept, and taken again once it is whole.";
// For the daily log: a source kept because its dictation could not be flushed to the disk.
inline constexpr char kNotOnDiskLog[] =
    "The dictation loaded from \"%s\" could not be written to the disk: the file is kept.";
inline constexpr char kRippingTitle[] = "Ripping CD track";
inline constexpr char kRippingFailed[] = "Ripping CD track failed.";
inline constexpr char kLoadingAudioTitle[] = "Loading audio file";
inline constexpr char kOpeningFailed[] = "Opening audio file failed.";
inline constexpr char kUncompressTitle[] = "Uncompress File";
inline constexpr char kConvertingFailed[] = "Converting audio file failed.";
// Follows the step's message when the record's sound could not be written for want of room.
inline constexpr char kDiskFull[] = "The disk holding the dictations is full.";
inline constexpr char kConvertingTitle[] = "Converting Audio File...";
inline constexpr char kLoadingVideoTitle[] = "Loading video file";
inline constexpr char kVideoCopyFailed[] =
    "Couldn't create a local copy of the video file.\nCheck that there is enough free hard-disk "
    "space.";
inline constexpr char kDvdCopyFailed[] =
    "Couldn't create a local copy of the video file.\nThe DVD may be copy protected or you may "
    "not have enough free space on your hard disk.";
inline constexpr char kComponentFailed[] = "Component download or installation failed. (ffmpeg)";
inline constexpr char kVideoOpenFailed[] = "Video file open failed.";
inline constexpr char kExtractFailed[] = "Extracting audio from video file failed.";
inline constexpr char kVideoLoadFailed[] = "Failed to load video file";
inline constexpr char kVideoWithoutSound[] =
    "The video file \"%s\" has no sound track: there is nothing in it to play or type.";

// Where the load posts its messages (19, 20, 27: kLoadMsg* of load_messages.h); set by the main
// window before the load worker starts (null: nothing is posted).
void SetLoadPort(LQueuedNotifyDataHandler* port);

// Turns the job's file into a dictation record in the current data folder, or resumes the
// unfinished record of the same file. 0 loaded, 1 cancelled, 2 failed or refused; messages go to
// `reporter`. The load worker's thread.
[[nodiscard]] int ProcessLoadJob(LWaitInterface* reporter, LoadJob& job);

// The load proper into `record`.
[[nodiscard]] int LoadFileIntoDictation(LoadJob& job, LWaitInterface* reporter, Dictation& record);

// [file] mediatype and mediafilename (and loadfile when `writeLoadFile`) from the source's
// extension: audio <title>.wav, video <title><extension>, renamed <title>_media<extension> when
// that would be one of the record's own files. False for an extension that is not listed.
[[nodiscard]] bool SetMediaFields(Dictation& record, const char* sourcePath, bool writeLoadFile);
// The same for a record whose media is its sound alone: mediatype 0, <title>.wav.
[[nodiscard]] bool SetSoundMediaFields(Dictation& record);

// Writes the source's audio into the record's "<base>.wav".
[[nodiscard]] int LoadAudioFile(LoadJob& job, LWaitInterface* reporter, Dictation& record);
// Copies a video file into the record and extracts its audio.
[[nodiscard]] int LoadVideoFile(LoadJob& job, LWaitInterface* reporter, Dictation& record);
