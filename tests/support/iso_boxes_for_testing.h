#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reading ISO base media (MP4, MOV) boxes in tests: the boxes of a level and the first box along
// a path such as "moov/trak/mdia/minf/stbl/stsd".
namespace tarvel::test {

struct IsoBox {
  std::string type;
  uint64_t offset = 0;      // of the header
  uint64_t size = 0;        // header included
  uint64_t headerSize = 0;  // 8, or 16 for a large size
  uint64_t BodyOffset() const { return offset + headerSize; }
};

inline uint64_t ReadBig(const std::vector<uint8_t>& bytes, uint64_t at, int count) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i)
    value = (value << 8) | (at + i < bytes.size() ? bytes[at + i] : 0);
  return value;
}

// The boxes one after another in [begin, end). A size of 0 runs to `end`; a box that claims more
// than there is ends the walk (it is still listed).
inline std::vector<IsoBox> IsoBoxesIn(const std::vector<uint8_t>& bytes,
                                      uint64_t begin,
                                      uint64_t end) {
  std::vector<IsoBox> boxes;
  uint64_t at = begin;
  while (at + 8 <= end) {
    IsoBox box;
    box.offset = at;
    box.size = ReadBig(bytes, at, 4);
    box.type.assign(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
    box.headerSize = 8;
    if (box.size == 1) {
      box.size = ReadBig(bytes, at + 8, 8);
      box.headerSize = 16;
    } else if (box.size == 0) {
      box.size = end - at;
    }
    boxes.push_back(box);
    if (box.size < box.headerSize || at + box.size > end)
      break;
    at += box.size;
  }
  return boxes;
}

inline std::vector<IsoBox> TopLevelBoxes(const std::vector<uint8_t>& bytes) {
  return IsoBoxesIn(bytes, 0, bytes.size());
}

// The types of `boxes`, joined by spaces.
inline std::string BoxTypes(const std::vector<IsoBox>& boxes) {
  std::string types;
  for (const IsoBox& box : boxes)
    types += (types.empty() ? "" : " ") + box.type;
  return types;
}

// How many bytes of a box's body come before its child boxes (sample entries, full boxes).
inline uint64_t ChildrenSkip(const std::string& type) {
  if (type == "stsd")
    return 8;
  if (type == "avc1" || type == "hvc1" || type == "mp4v")
    return 78;
  if (type == "mp4a")
    return 28;
  return 0;
}

// The first box along `path` ("moov/trak/..."; "trak#1" is the second trak) from the top level;
// false when there is none.
inline bool FindIsoBox(const std::vector<uint8_t>& bytes, const std::string& path, IsoBox* found) {
  uint64_t begin = 0;
  uint64_t end = bytes.size();
  std::string parent;
  size_t from = 0;
  while (from <= path.size()) {
    size_t slash = path.find('/', from);
    if (slash == std::string::npos)
      slash = path.size();
    std::string name = path.substr(from, slash - from);
    int skip = 0;
    const size_t hash = name.find('#');
    if (hash != std::string::npos) {
      skip = std::stoi(name.substr(hash + 1));
      name = name.substr(0, hash);
    }
    bool matched = false;
    for (const IsoBox& box : IsoBoxesIn(bytes, begin + ChildrenSkip(parent), end)) {
      if (box.type == name && skip-- == 0) {
        *found = box;
        matched = true;
        break;
      }
    }
    if (!matched)
      return false;
    begin = found->BodyOffset();
    end = found->offset + found->size;
    parent = name;
    from = slash + 1;
  }
  return true;
}

}  // namespace tarvel::test
