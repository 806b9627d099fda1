/*
 * Checks the clipboard class against the raw bytes on the general pasteboard. The tests share that
 * one pasteboard, so each begins by writing or clearing its contents.
 */
#include "gui/clipboard/clipboard.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/appkit/pasteboard.h"

namespace {

using appkit::Pasteboard;

TEST(ClipboardTest, PutTextWritesThreeFlavoursEvenForAnEmptyText) {
  // The expected bytes are built with an explicit length, since a plain literal would end at its
  // first zero byte.
  struct Case {
    std::string text;
    std::string utf16;  // the UTF-16 flavour's bytes (little-endian host)
  } cases[] = {
      {"", std::string("\0\0", 2)},
      {"ab", std::string("a\0b\0\0\0", 6)},
      // A four-byte character takes two units (a surrogate pair).
      {"\xF0\x9F\x98\x80", std::string("\x3D\xD8\x00\xDE\0\0", 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LClipboard::PutText(c.text);
    Pasteboard& board = Pasteboard::General();
    const std::string withNul = c.text + std::string(1, '\0');
    EXPECT_EQ(board.DataForType(appkit::kPasteboardTypeString), withNul);
    EXPECT_EQ(board.DataForType(appkit::kPasteboardTypeTraditionalMacPlainText), withNul);
    EXPECT_EQ(board.DataForType(appkit::kPasteboardTypeUtf16PlainText), c.utf16);
    EXPECT_TRUE(LClipboard::HasText());
    // The old value shows that GetText replaces the string even when the clipboard's text is
    // empty.
    std::string back = "stale";
    LClipboard::GetText(back);
    EXPECT_EQ(back, c.text);
  }
}

TEST(ClipboardTest, TextWithAnEmojiRoundTripsThroughTheUtf16FlavourAlone) {
  const std::string text = "caf\xC3\xA9 \xF0\x9F\x98\x80\xF0\x9F\x8E\xB5!";
  LClipboard::PutText(text);
  // Ten units (one for each of the first five characters, two for each emoji, one for the last
  // mark) make 22 bytes with the NUL. They are copied out here because the clear below removes
  // every flavour.
  const std::string wide =
      *Pasteboard::General().DataForType(appkit::kPasteboardTypeUtf16PlainText);
  Pasteboard& board = Pasteboard::General();
  (void)board.ClearContents();
  EXPECT_FALSE(LClipboard::HasText());
  std::string out = "stale";
  LClipboard::GetText(out);
  EXPECT_EQ(out, "");
  board.SetData(appkit::kPasteboardTypeUtf16PlainText, wide);
  ASSERT_TRUE(LClipboard::HasText());
  LClipboard::GetText(out);
  EXPECT_EQ(out, text);
}

TEST(ClipboardTest, ReadsUtf8UpToItsFirstNulBeforeTheOtherFlavours) {
  Pasteboard& board = Pasteboard::General();
  (void)board.ClearContents();
  board.SetData(appkit::kPasteboardTypeTraditionalMacPlainText, "plain");
  std::string out;
  LClipboard::GetText(out);
  EXPECT_EQ(out, "plain");
  // Added without a clear, so the traditional flavour is still there and the order of preference
  // picks this one. The 12 bytes are both words and the NUL between them.
  board.SetData(appkit::kPasteboardTypeString, std::string("first\0second", 12));
  LClipboard::GetText(out);
  EXPECT_EQ(out, "first");
}

}  // namespace
