#include "audio/formats/project/audio_project_import.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/cache/cache_block_list.h"
#include "audio/cache/cache_block_list_source.h"
#include "audio/effects/stereo_join_source.h"
#include "audio/formats/project/cache_clip_block.h"
#include "audio/formats/sun_audio_reader.h"
#include "audio/stream/conform_stream.h"
#include "core/files/path.h"
#include "core/threads/wait_interface.h"
#include "core/xml/xml_document.h"

namespace {

constexpr int32_t kDefaultRateHz = 44100;
constexpr int32_t kMaxRateHz = 768000;
// Block starts beyond this many frames either way are taken as this far.
constexpr int64_t kMaxStartFrames = int64_t(1) << 40;

// The attribute's text, or `fallback` when the element lacks it.
const char* Attribute(const XmlNode& node, const char* name, const char* fallback) {
  const StringTreeNode* found = node.attributes.Find(name);
  const char* value = found ? found->Value() : nullptr;
  return value ? value : fallback;
}

int32_t TrackRate(const XmlNode& track) {
  long long rate = strtoll(Attribute(track, "rate", "44100"), nullptr, 10);
  return rate > 0 && rate <= kMaxRateHz ? int32_t(rate) : kDefaultRateHz;
}

// The block's start in frames, passed through whole milliseconds at the track's rate.
int64_t BlockStart(const XmlNode& block, int32_t rateHz) {
  long long start = strtoll(Attribute(block, "start", "0"), nullptr, 10);
  if (start > kMaxStartFrames)
    start = kMaxStartFrames;
  if (start < -kMaxStartFrames)
    start = -kMaxStartFrames;
  const int64_t ms = int64_t(start) * 1000 / rateHz;
  return ms * rateHz / 1000;
}

// A name from the project that becomes part of a path: it may not leave its folder.
bool IsSafeName(const char* name) {
  return !strchr(name, '/') && !strchr(name, '\\') && !strstr(name, "..");
}

// data folder / "e%02x" / "d%02x" / file name, the numbers read from the name; false when the name
// is unsafe or the path does not fit.
bool BlockFilePath(const char* dataFolder, const char* fileName, char (&out)[kPathSize]) {
  if (!fileName[0] || !IsSafeName(fileName))
    return false;
  unsigned first = 0;
  unsigned second = 0;
  sscanf(fileName, "e%2x%2x", &first, &second);
  char subfolders[16];
  snprintf(subfolders, sizeof subfolders, "e%02x/d%02x", first & 0xFF, second & 0xFF);
  char folder[kPathSize];
  return PathJoin(folder, dataFolder, subfolders, "") && PathJoin(out, folder, fileName, "");
}

// Reads the block file, mixed to one channel, into the cache and onto the track.
void ImportBlock(LWaitInterface* wait,
                 const char* blockPath,
                 int64_t start,
                 CacheBlockList& track) {
  LSoundSource block = OpenSunAudioFile(blockPath);
  if (block.GetStatus() != kSourceUsable)
    return;
  if (block.GetChannels() >= 2)
    ConformStream(block.GetRate(), 1, block);
  CacheBlockList clip;
  ClipBlockRequest request;
  request.caption = kCreatingClipCaption;
  request.clipList = &clip;
  request.blockSource = block;
  if (CacheClipBlock(wait, request) == 0)
    track.InsertClip(start, clip);
}

// Mixes a new track into the running result. The longer of the two leads, so that neither is cut
// to the other's length.
LSoundSource MixIn(const LSoundSource& result, const LSoundSource& track) {
  if (result.GetStatus() != kSourceUsable)
    return track;
  // Durations in seconds: lengths times rates could leave 64 bits.
  const bool trackLonger =
      double(track->GetLength()) / track.GetRate() > double(result->GetLength()) / result.GetRate();
  LSoundSource joined = trackLonger ? MakeSource<LStereoJoinSource>(track, result)
                                    : MakeSource<LStereoJoinSource>(result, track);
  ConformStream(joined.GetRate(), 1, joined);
  return joined;
}

}  // namespace

int OpenAudioProject(LSoundSource* out, LWaitInterface* wait, const char* path) {
  *out = LSoundSource();
  XmlNode root;
  char error[XmlDocument::kErrorSize] = "";
  if (XmlDocument::LoadFile(&root, wait, path, error) == 1)
    return 1;
  const XmlNode* project = root.FindChild("project");
  if (!project)
    return 2;

  char projectFolder[kPathSize];
  const char* projectName = Attribute(*project, "projname", "");
  char dataFolder[kPathSize];
  const bool dataFolderOk = IsSafeName(projectName) && PathGetFolder(projectFolder, path) &&
                            PathJoin(dataFolder, projectFolder, projectName, "");
  if (wait)
    wait->BeginIndeterminate();

  LSoundSource result;
  XmlChildIterator tracks;
  for (tracks.Begin(*project, "wavetrack"); tracks.current; tracks.Next()) {
    const int32_t rateHz = TrackRate(*tracks.current);
    CacheBlockList track;
    track.rateHz = rateHz;
    track.channels = 1;
    XmlChildIterator clips;
    for (clips.Begin(*tracks.current, "waveclip"); clips.current; clips.Next()) {
      XmlChildIterator sequences;
      for (sequences.Begin(*clips.current, "sequence"); sequences.current; sequences.Next()) {
        XmlChildIterator blocks;
        for (blocks.Begin(*sequences.current, "waveblock"); blocks.current; blocks.Next()) {
          const int64_t start = BlockStart(*blocks.current, rateHz);
          XmlChildIterator files;
          for (files.Begin(*blocks.current, "simpleblockfile"); files.current; files.Next()) {
            if (wait && wait->IsCancelled()) {
              wait->EndIndeterminate();
              *out = LSoundSource();
              return 1;
            }
            char blockPath[kPathSize];
            if (dataFolderOk &&
                BlockFilePath(dataFolder, Attribute(*files.current, "filename", ""), blockPath))
              ImportBlock(wait, blockPath, start, track);
          }
        }
      }
    }
    // A track without audio adds nothing, and takes nothing away from the tracks before it.
    if (track.Head())
      result = MixIn(result, MakeSource<CacheBlockListSource>(track));
  }
  if (result.GetChannels() >= 2)
    ConformStream(result.GetRate(), 1, result);
  if (wait)
    wait->EndIndeterminate();
  *out = result;
  return result.GetStatus() == kSourceUsable ? 0 : 2;
}
