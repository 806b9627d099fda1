/*
 * Checks with a fake bridge that reads switch to the shared clipboard when foreign contents arrive
 * and back when the program clears the pasteboard.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkit/pasteboard.h"

namespace appkit {
namespace {

// A shared clipboard that another application filled with "theirs".
class FakeBridge : public PasteboardBridge {
 public:
  void ContentsChanged(int64_t changeCount) override { changes.push_back(changeCount); }
  std::optional<std::string> ReadForeign(const std::string& type) override {
    // Counts refused types as well, so a count of zero proves that the bridge was not asked at
    // all.
    ++reads;
    if (type != kPasteboardTypeString)
      return std::nullopt;
    return std::string("theirs");
  }
  std::vector<std::string> ForeignTypes() override { return {kPasteboardTypeString}; }
  std::vector<int64_t> changes;
  int reads = 0;
};

TEST(PasteboardBridge, ForeignContentsAreReadThroughTheBridgeUntilTheProgramSetsItsOwn) {
  Pasteboard board;
  FakeBridge bridge;
  board.SetBridge(&bridge);

  const int64_t cleared = board.ClearContents();
  board.SetString("ours");
  // Clearing and writing both notify, with the same count, since SetString does not raise it: on
  // this new board that is 1 and 1.
  EXPECT_EQ((std::vector<int64_t>{cleared, cleared}), bridge.changes)
      << "the program's contents ask to own the shared clipboard";
  EXPECT_EQ("ours", board.StringForType().value_or(""));
  EXPECT_EQ(0, bridge.reads);

  const int64_t foreign = board.ForeignContentsChanged();
  EXPECT_EQ(cleared + 1, foreign);
  EXPECT_TRUE(board.HoldsForeignContents());
  EXPECT_EQ("theirs", board.StringForType().value_or(""));
  EXPECT_FALSE(board.DataForType(kPasteboardTypeFileUrl).has_value());
  EXPECT_EQ((std::vector<std::string>{kPasteboardTypeString}), board.Types());

  // The fake would still answer "theirs", so the missing string below shows that reads have
  // returned to the now empty local items.
  board.ClearContents();
  EXPECT_FALSE(board.HoldsForeignContents());
  EXPECT_FALSE(board.StringForType().has_value());
  board.SetBridge(nullptr);
}

}  // namespace
}  // namespace appkit
