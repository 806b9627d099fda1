#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dictation/record/store_settings.h"

namespace {

// The kinds the list holds for an extension, in list order.
std::vector<uint32_t> KindsOf(const StoreSettings& store, const char* extension) {
  std::vector<uint32_t> kinds;
  for (const StoreFileType& type : store.fileTypes) {
    if (std::string(type.extension) == extension)
      kinds.push_back(type.kind);
  }
  return kinds;
}

TEST(StoreFileTypesTest, InitBuildsTheSortedListWithItsRepeatsAndKinds) {
  StoreSettings store;
  snprintf(store.currentFolder, sizeof store.currentFolder, "/somewhere");
  store.Init();
  EXPECT_STREQ(store.currentFolder, "");

  const struct {
    const char* extension;
    std::vector<uint32_t> kinds;
  } cases[] = {
      {".mp3", {kFileKindAudio}},
      {".avi", {kFileKindVideo}},  // the video table comes first
      {".mid", {}},
      {".moh", {}},
      {".ra", {kFileKindAudio, kFileKindAudio}},
      {".ram", {kFileKindAudio, kFileKindVideo}},
      {".rm", {kFileKindVideo, kFileKindVideo}},
      {".mpc", {kFileKindAudio}},  // twice in the audio table, listed once
      {".aud", {kFileKindAudio}},
      {".webm", {kFileKindVideo}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(KindsOf(store, c.extension), c.kinds) << c.extension;

  // Names are upper case and in byte order; the first ".ram" found is the audio one.
  const char* previous = "";
  for (const StoreFileType& type : store.fileTypes) {
    EXPECT_LE(strcmp(previous, type.name), 0) << type.name;
    for (const char* c = type.name; *c; ++c)
      EXPECT_FALSE(*c >= 'a' && *c <= 'z') << type.name;
    previous = type.name;
  }
  ASSERT_NE(store.FindType(".RAM"), nullptr);
  EXPECT_STREQ(store.FindType(".RAM")->name, "RAM");
  EXPECT_EQ(store.FindType(".RAM")->kind, kFileKindAudio);

  // Init again starts from an empty list.
  store.Init();
  EXPECT_EQ(KindsOf(store, ".ram").size(), 2u);
}

TEST(StoreFileTypesTest, InsertSortedKeepsEqualNamesInInsertionOrder) {
  NameList list;
  const struct {
    const char* name;
    uint32_t kind;
  } inserted[] = {{"B", 0}, {"A", 0}, {"B", 1}, {"C", 0}, {"A", 1}};
  for (const auto& entry : inserted) {
    auto* node = new StoreFileType;
    snprintf(node->name, sizeof node->name, "%s", entry.name);
    node->kind = entry.kind;
    list.InsertSorted(node);
  }
  std::string order;
  for (const StoreFileType& type : list)
    order += std::string(type.name) + std::to_string(type.kind) + " ";
  EXPECT_EQ(order, "A0 A1 B0 B1 C0 ");
  list.Clear();
  EXPECT_TRUE(list.IsEmpty());
}

}  // namespace
