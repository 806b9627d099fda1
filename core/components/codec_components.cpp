/*
 * Holds the tables of what each codec component must provide and checks an installed component
 * against them. IsCodecComponentUsable finds the component's path, looks up its contract by name,
 * then either tests a tool's program file or loads each library and resolves its listed names.
 * ComponentLibrary owns one dlopen handle, and the check uses it only briefly: nothing it opens
 * stays open after it returns.
 */
#include "core/components/codec_components.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>

#include "core/components/components.h"
#include "core/components/system_components.h"
#include "core/files/path.h"
#include "core/text/short_string.h"

// The header's extern declaration must be in scope here: a const array at namespace scope is
// otherwise local to its file, and other files using it would not link.
const char* const kLameEntryPoints[] = {
    "lame_init",
    "lame_close",
    "get_lame_short_version",
    "lame_set_num_channels",
    "lame_get_num_channels",
    "lame_set_mode",
    "lame_get_mode",
    "lame_set_force_ms",
    "lame_get_force_ms",
    "lame_set_error_protection",
    "lame_get_error_protection",
    "lame_set_compression_ratio",
    "lame_get_compression_ratio",
    "lame_set_brate",
    "lame_get_brate",
    "lame_set_quality",
    "lame_get_quality",
    "lame_set_VBR",
    "lame_get_VBR",
    "lame_set_VBR_min_bitrate_kbps",
    "lame_get_VBR_min_bitrate_kbps",
    "lame_set_VBR_max_bitrate_kbps",
    "lame_get_VBR_max_bitrate_kbps",
    "lame_set_VBR_q",
    "lame_get_VBR_q",
    "lame_set_VBR_mean_bitrate_kbps",
    "lame_get_VBR_mean_bitrate_kbps",
    "lame_set_in_samplerate",
    "lame_get_in_samplerate",
    "lame_set_out_samplerate",
    "lame_get_out_samplerate",
    "lame_init_params",
    "lame_encode_flush",
    "lame_encode_buffer_interleaved_ieee_float",
};
// The header declares the array without a size, so users rely on the separate count. Adding or
// removing a name without changing that count stops the build here; swapping two names does not,
// though it breaks callers that index by position.
static_assert(sizeof kLameEntryPoints / sizeof(char*) == kLameEntryPointCount);

const char* const kOpusEntryPoints[] = {
    "opus_encoder_get_size",
    "opus_encoder_create",
    "opus_encoder_init",
    "opus_encode",
    "opus_encode_float",
    "opus_encoder_destroy",
    "opus_encoder_ctl",
    "opus_multistream_encoder_get_size",
    "opus_multistream_surround_encoder_get_size",
    "opus_multistream_encoder_create",
    "opus_multistream_surround_encoder_create",
    "opus_multistream_encoder_init",
    "opus_multistream_surround_encoder_init",
    "opus_multistream_encode",
    "opus_multistream_encode_float",
    "opus_multistream_encoder_destroy",
    "opus_multistream_encoder_ctl",
    "opus_decoder_get_size",
    "opus_multistream_decoder_create",
    "opus_multistream_decoder_init",
    "opus_multistream_decode",
    "opus_multistream_decode_float",
    "opus_multistream_decoder_ctl",
    "opus_multistream_decoder_destroy",
};
static_assert(sizeof kOpusEntryPoints / sizeof(char*) == kOpusEntryPointCount);

const char* const kOggEntryPoints[] = {
    "ogg_stream_init",      "ogg_stream_clear",      "ogg_stream_packetin",
    "ogg_stream_iovecin",   "ogg_stream_pageout",    "ogg_stream_pageout_fill",
    "ogg_stream_flush",     "ogg_stream_flush_fill", "ogg_sync_init",
    "ogg_sync_clear",       "ogg_sync_buffer",       "ogg_sync_wrote",
    "ogg_sync_pageout",     "ogg_stream_pagein",     "ogg_page_granulepos",
    "ogg_stream_packetout", "ogg_page_serialno",     "ogg_stream_reset_serialno",
    "ogg_page_packets",
};
static_assert(sizeof kOggEntryPoints / sizeof(char*) == kOggEntryPointCount);

namespace {

const char* const kSpeexEntryPoints[] = {kSpeexDecodeEntryPoint};

const CodecComponentLibrary kLameLibraries[] = {{nullptr, kLameEntryPoints, kLameEntryPointCount}};
const CodecComponentLibrary kOpusLibraries[] = {
    {"libopus.so.0", kOpusEntryPoints, kOpusEntryPointCount},
    {"libogg.so.0", kOggEntryPoints, kOggEntryPointCount},
};
const CodecComponentLibrary kSpeexLibraries[] = {{nullptr, kSpeexEntryPoints, 1}};

// The library counts are typed by hand and must match the arrays above, as no assertion covers
// them. Tools carry a null table and 0, so `kind` has to be tested before `libraries` is used.
const CodecComponentContract kContracts[] = {
    {"re3vo5x64", CodecComponentKind::kLibrary, "MP3 encoder", kLameLibraries, 1},
    {"opusencoder3x64", CodecComponentKind::kLibrary, "Opus decoder", kOpusLibraries, 2},
    {"speexdec3x64", CodecComponentKind::kLibrary, "Speex decoder", kSpeexLibraries, 1},
    {"amrenc3x64", CodecComponentKind::kTool, "AMR-NB encoder", nullptr, 0},
    {"aacenc4", CodecComponentKind::kTool, "AAC encoder", nullptr, 0},
    {"x264enc5", CodecComponentKind::kTool, "H.264 encoder", nullptr, 0},
    {"amrdec2", CodecComponentKind::kTool, "AMR decoder", nullptr, 0},
    {"aacdec3", CodecComponentKind::kTool, "AAC decoder", nullptr, 0},
    {"a52dec3", CodecComponentKind::kTool, "AC-3 decoder", nullptr, 0},
    {"amrdec3x64", CodecComponentKind::kTool, "AMR file decoder", nullptr, 0},
    {"qcpdec", CodecComponentKind::kTool, "QCP file decoder", nullptr, 0},
    {"devoc", CodecComponentKind::kTool, "Creative Voice decoder", nullptr, 0},
};

}  // namespace

// Names match exactly, including case. The result points into a static table: it stays valid for
// the whole run and is not freed.
const CodecComponentContract* FindCodecComponentContract(const char* name) {
  if (!name)
    return nullptr;
  for (const CodecComponentContract& contract : kContracts) {
    if (strcmp(contract.name, name) == 0)
      return &contract;
  }
  return nullptr;
}

// Any library already held is closed first, so a failed Open leaves the object closed. The file
// check has to precede dlopen, because loading a library already runs its initialisers. With lazy
// binding, success does not prove that every function the library itself calls can be resolved.
bool ComponentLibrary::Open(const char* path) {
  Close();
  if (!path || !IsSafeComponentFile(path))
    return false;
  handle_ = dlopen(path, RTLD_LAZY | RTLD_LOCAL);
  return handle_ != nullptr;
}

void* ComponentLibrary::Find(const char* name) const {
  // The handle test matters: on Linux a null handle means RTLD_DEFAULT to dlsym, which would
  // search the whole process and could return a function from an unrelated library.
  return handle_ && name ? dlsym(handle_, name) : nullptr;
}

bool ComponentLibrary::HasAll(const char* const* names, size_t count) const {
  for (size_t i = 0; i < count; ++i) {
    if (!Find(names[i]))
      return false;
  }
  // With an empty list the loop tests nothing, so the answer is whether a library is open.
  return handle_ != nullptr;
}

// Addresses obtained from Find must not be used after this, since the library may be unmapped.
// Clearing the handle makes a second call, such as the destructor's, do nothing.
void ComponentLibrary::Close() {
  if (handle_)
    dlclose(handle_);
  handle_ = nullptr;
}

// For a component at "/c/opusencoder3x64", the file name "libogg.so.0" gives "/c/libogg.so.0".
bool GetComponentLibraryPath(char (&out)[kPathSize],
                             const char* componentPath,
                             const char* fileName) {
  if (!fileName)
    return PathJoin(out, "", componentPath, "");
  char folder[kPathSize];
  return PathGetFolder(folder, componentPath) && PathJoin(out, folder, fileName, "");
}

bool IsCodecComponentUsable(const char* name) {
  char path[kPathSize];
  if (!GetComponentPath(name, path))
    return false;
  const CodecComponentContract* contract = FindCodecComponentContract(name);
  if (!contract)
    return true;
  // Only the file and its execute permission are examined; the tool is not started.
  if (contract->kind == CodecComponentKind::kTool)
    return IsSafeComponentFile(path) && access(path, X_OK) == 0;
  for (size_t i = 0; i < contract->libraryCount; ++i) {
    const CodecComponentLibrary& library = contract->libraries[i];
    char libraryPath[kPathSize];
    // Declared inside the loop so that each library is closed before the next one is opened, and
    // on the early return as well.
    ComponentLibrary opened;
    if (!GetComponentLibraryPath(libraryPath, path, library.fileName) ||
        !opened.Open(libraryPath) || !opened.HasAll(library.entryPoints, library.entryPointCount))
      return false;
  }
  return true;
}
