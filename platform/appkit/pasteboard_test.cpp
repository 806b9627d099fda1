/*
 * Checks on the general pasteboard that clearing raises the change count, while writing and
 * replacing data do not. That pasteboard is shared by the whole process, so counts are compared
 * with the one read at the start.
 */
#include "platform/appkit/pasteboard.h"

#include <gtest/gtest.h>

#include <thread>

namespace appkit {
namespace {

TEST(PasteboardTest, ContentsTypesAndChangeCount) {
  Pasteboard& board = Pasteboard::General();
  const int64_t start = board.ChangeCount();
  EXPECT_EQ(board.ClearContents(), start + 1);
  EXPECT_TRUE(board.Types().empty());
  EXPECT_FALSE(board.StringForType().has_value());

  board.SetString("Dictation 12");
  // The length is given because the bytes contain zeros, at the first of which a plain literal
  // would end.
  board.SetData(kPasteboardTypeUtf16PlainText, std::string("D\0i\0", 4));
  board.SetString("Dictation 13");  // replaces the same type
  EXPECT_EQ(board.StringForType(), "Dictation 13");
  EXPECT_EQ(board.DataForType(kPasteboardTypeUtf16PlainText)->size(), 4u);
  EXPECT_EQ(board.Types(),
            (std::vector<std::string>{kPasteboardTypeString, kPasteboardTypeUtf16PlainText}));
  EXPECT_EQ(board.ChangeCount(), start + 1);  // writing adds to the contents of this count

  // Joining at once makes the clear from another thread finish before the checks.
  std::thread([&] { board.ClearContents(); }).join();
  EXPECT_EQ(board.ChangeCount(), start + 2);
  EXPECT_FALSE(board.StringForType().has_value());
}

}  // namespace
}  // namespace appkit
