#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// For tests: writes zip archives of stored (uncompressed) entries made on Unix, so that a test can
// put any name, mode or symbolic link into an archive, including the ones a safe unpacker refuses.
class ZipWriterForTesting {
 public:
  static constexpr uint32_t kFile = 0100644;
  static constexpr uint32_t kExecutable = 0100755;
  static constexpr uint32_t kFolder = 0040755;
  static constexpr uint32_t kLink = 0120777;
  static constexpr uint16_t kDate = 0x21;  // 1980-01-01

  // Adds an entry; a link's data is its target, a folder's name should end in "/".
  void Add(const std::string& name, const std::string& data, uint32_t mode = kFile) {
    entries_.push_back({name, data, mode});
  }

  std::string Bytes() const {
    std::string out;
    std::string directory;
    for (const Entry& entry : entries_) {
      const uint32_t offset = uint32_t(out.size());
      const uint32_t crc = Crc32(entry.data);
      Put32(out, 0x04034b50);
      Put16(out, 10);  // version needed
      Put16(out, 0);   // flags
      Put16(out, 0);   // stored
      Put16(out, 0);   // time
      Put16(out, kDate);
      Put32(out, crc);
      Put32(out, uint32_t(entry.data.size()));
      Put32(out, uint32_t(entry.data.size()));
      Put16(out, uint16_t(entry.name.size()));
      Put16(out, 0);
      out += entry.name + entry.data;

      Put32(directory, 0x02014b50);
      Put16(directory, 3 << 8 | 30);  // made on Unix
      Put16(directory, 10);
      Put16(directory, 0);
      Put16(directory, 0);
      Put16(directory, 0);
      Put16(directory, kDate);
      Put32(directory, crc);
      Put32(directory, uint32_t(entry.data.size()));
      Put32(directory, uint32_t(entry.data.size()));
      Put16(directory, uint16_t(entry.name.size()));
      Put16(directory, 0);
      Put16(directory, 0);
      Put16(directory, 0);
      Put16(directory, 0);
      Put32(directory, entry.mode << 16);
      Put32(directory, offset);
      directory += entry.name;
    }
    const uint32_t directoryOffset = uint32_t(out.size());
    out += directory;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, uint16_t(entries_.size()));
    Put16(out, uint16_t(entries_.size()));
    Put32(out, uint32_t(directory.size()));
    Put32(out, directoryOffset);
    Put16(out, 0);
    return out;
  }

  bool WriteTo(const std::string& path) const {
    std::ofstream file(path, std::ios::binary);
    file << Bytes();
    return bool(file);
  }

 private:
  struct Entry {
    std::string name;
    std::string data;
    uint32_t mode;
  };

  static void Put16(std::string& out, uint16_t value) {
    out += char(value & 0xFF);
    out += char(value >> 8);
  }
  static void Put32(std::string& out, uint32_t value) {
    Put16(out, uint16_t(value & 0xFFFF));
    Put16(out, uint16_t(value >> 16));
  }
  static uint32_t Crc32(const std::string& data) {
    uint32_t crc = 0xFFFFFFFF;
    for (unsigned char c : data) {
      crc ^= c;
      for (int bit = 0; bit < 8; ++bit)
        crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
  }

  std::vector<Entry> entries_;
};
