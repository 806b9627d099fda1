#pragma once

#include <cstddef>
#include <cstdint>

// The central directory of a zip archive: the list of its entries with their names, sizes and
// file kinds, read without unpacking anything so that an archive can be judged before it is
// extracted. Only single-volume archives without the 64-bit extension are read (every count,
// size and offset must fit the classic fields). Sizes and offsets are checked against the file
// in 64-bit arithmetic. Stateless; any thread.

// One entry as the directory describes it.
struct ZipEntry {
  const char* name = nullptr;  // NUL-terminated copy of the stored name
  uint32_t nameLength = 0;     // bytes stored; more than strlen(name) when it holds a NUL
  uint16_t madeBy = 0;         // "version made by": the high byte names the system
  uint32_t externalAttributes = 0;
  uint64_t compressedSize = 0;
  uint64_t uncompressedSize = 0;

  // Whether the entry was made on a Unix system, whose file mode is the high half of the
  // external attributes.
  bool HasUnixMode() const;
  // That mode (type and permission bits); 0 when the entry has none.
  uint32_t UnixMode() const;
};

class ZipDirectory {
 public:
  static constexpr uint32_t kEndSignature = 0x06054b50;
  static constexpr uint32_t kEntrySignature = 0x02014b50;
  static constexpr uint64_t kEndRecordBytes = 22;
  static constexpr uint64_t kMaxCommentBytes = 65535;
  static constexpr uint64_t kEntryFixedBytes = 46;
  static constexpr uint64_t kMaxDirectoryBytes = 64ULL << 20;
  static constexpr uint8_t kUnixSystem = 3;

  // Called for each entry in order; returning false stops the walk (the parse then fails).
  using Visitor = bool (*)(void* context, const ZipEntry& entry);

  // Parses the directory of the archive file at `path`. True when it is well formed and the
  // visitor accepted every entry.
  [[nodiscard]] static bool ParseFile(const char* path, Visitor visitor, void* context);
  // The same over an archive held in memory.
  [[nodiscard]] static bool ParseBuffer(const uint8_t* data,
                                        uint64_t size,
                                        Visitor visitor,
                                        void* context);
};
