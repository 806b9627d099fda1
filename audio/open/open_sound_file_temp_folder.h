#pragma once

#include "core/files/path.h"

#include "audio/stream/filter_source.h"
#include "audio/stream/sound_source.h"
#include "core/text/short_string.h"

// The private folder of one OpenSoundFile call: made with mkdtemp (mode 0700) when the first
// converter needs it, it holds every file the converters write (the temporary WAV, raw sample
// files, copies of the input), each under a name that did not exist before. The folder either
// goes to the source that reads those files (which removes it when it is destroyed) or is removed
// with everything in it when the object is destroyed. Concurrent opens therefore never see each
// other's files. Owned by the open on its thread.
class OpenTempFolder {
 public:
  // Prefix of the folder's name; mkdtemp fills in the rest.
  static constexpr char kFolderTemplate[] = "TarvelOpen-XXXXXX";
  // The converter output's name, numbered from 1.
  static constexpr char kTempWavFormat[] = "Temp%d.wav";
  // Template of a copy of the input (the extension follows it).
  static constexpr char kCopyTemplate[] = "0XXXXXX";

  OpenTempFolder() = default;
  OpenTempFolder(const OpenTempFolder&) = delete;
  OpenTempFolder& operator=(const OpenTempFolder&) = delete;
  // Removes the folder with its files unless a source took it over.
  ~OpenTempFolder();

  // Makes the folder below the folder of `workPath` when `workPath` is not empty and its folder
  // exists, else below the user's caches folder. True when the folder exists (also when it was
  // made by an earlier call); false when it cannot be made.
  [[nodiscard]] bool Create(const char* workPath);
  bool IsCreated() const { return !path_.IsEmpty(); }
  // The folder, or where it would have been made ("" before Create).
  const char* GetPath() const { return path_.IsEmpty() ? base_.c_str() : path_.c_str(); }

  // The first "Temp%d.wav" (n = 1, 2, ...) that does not exist in the folder, in `out`. Before the
  // folder exists: the name for n = 1 in the base folder, for messages only. False, and `out`
  // empty, when the path does not fit.
  [[nodiscard]] bool NewTempWavPath(char (&out)[kPathSize]) const;
  // Creates an empty file (mode 0600) named from kCopyTemplate and `extension` (with its dot, or
  // empty) in the folder; true with its path in `out`.
  [[nodiscard]] bool NewCopyFile(char (&out)[kPathSize], const char* extension) const;

  // When the folder exists: wraps `*source` in a source that owns the folder from now on and
  // removes it when the last handle goes. Without a folder nothing changes.
  void HandTo(LSoundSource* source);

 private:
  LShortString base_;
  LShortString path_;
};

// Creates an empty file (mode 0600) in `folder` named from OpenTempFolder::kCopyTemplate followed
// by `extension` (with its dot, or empty); true with its path in `out`. False when that path does
// not fit whole.
[[nodiscard]] bool CreateUniqueFileIn(const char* folder,
                                      const char* extension,
                                      char (&out)[kPathSize]);

// A source that reads through to the source it wraps and, when destroyed, first lets go of that
// source and then removes its folder with everything in it. Rate, channels, maximum amplitude and
// status are the wrapped source's. Owned through LSoundSource handles; read by one thread at a
// time.
class TempFolderSource : public LFilterSource {
 public:
  TempFolderSource(const LSoundSource& source, const char* folder);
  ~TempFolderSource() override;

  void Read(float* out, int64_t frames) override { input_->Read(out, frames); }

 private:
  LShortString folder_;
};
