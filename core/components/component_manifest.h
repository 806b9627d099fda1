#pragma once

#include <cstddef>

class ScopedRestore;

// The SHA-256 digests of every component and sibling-application archive that the program may
// unpack, pinned at build time and shipped inside the program (never fetched). An archive is used
// only when its digest is listed under its file name, so what a server or the network delivers
// cannot change what runs here. Several versions of one archive may be listed. Read-only; any
// thread.
struct ComponentManifestEntry {
  const char* archiveName;  // "ffmpeg24bx64i.zip"
  const char* version;      // the version the digest belongs to, for people reading the table
  const char* sha256;       // 64 lower-case hexadecimal digits
};

class ComponentManifest {
 public:
  // Whether `sha256Hex` is listed for `archiveName` (hex digits compared without regard to case).
  static bool IsArchiveAllowed(const char* archiveName, const char* sha256Hex);
  // Whether any digest is listed for `archiveName`: without one no download of it can be used, so
  // it is not offered.
  static bool IsArchivePinned(const char* archiveName);
  // Computes the file's SHA-256 and asks IsArchiveAllowed. False when the file cannot be read.
  [[nodiscard]] static bool CheckArchiveFile(const char* archiveName, const char* path);
  // The SHA-256 of the file at `path` as 64 lower-case hex digits in `out` (65 bytes); false
  // when it cannot be read.
  static bool HashFile(const char* path, char* out);

  // Replaces the shipped table with `count` entries at `entries` (kept by pointer; they must
  // outlive their use) until the returned restorer puts the shipped table back.
  static ScopedRestore SetEntriesForTesting(const ComponentManifestEntry* entries, size_t count);
};
