/*
 * Holds attributed UTF-8 text for callers that count in UTF-16 units. Incoming ranges are turned
 * into byte ranges, the work is done on bytes, and answers are turned back; the conversions walk
 * the text from its start, and only the total length is cached. Replacing characters builds or
 * takes a new attributed string, refreshes that length, tells the characters handler at once and
 * then goes through Changed, which attribute edits use too and which holds the report back while
 * editing is open.
 */
#include "platform/appkit/text/text_storage.h"

#include <algorithm>

namespace appkit {
namespace {

// Bytes of the UTF-8 sequence that starts with `lead` (1 for malformed bytes).
size_t SequenceLength(unsigned char lead) {
  // A continuation byte (0x80 to 0xBF) met as a lead falls through to 1, so a walk over malformed
  // text still moves on.
  if (lead >= 0xF0 && lead <= 0xF7)
    return 4;
  if (lead >= 0xE0 && lead <= 0xEF)
    return 3;
  if (lead >= 0xC0 && lead <= 0xDF)
    return 2;
  return 1;
}

// Bytes and UTF-16 units of the character at `offset`.
void StepAt(std::string_view text, size_t offset, size_t* bytes, size_t* units) {
  // A sequence cut off by the end of the text takes the bytes that are left. Only a full four-byte
  // sequence counts two units, a surrogate pair.
  const size_t length = SequenceLength(static_cast<unsigned char>(text[offset]));
  *bytes = std::min(length, text.size() - offset);
  *units = *bytes == 4 ? 2 : 1;
}

constexpr std::string_view kParagraphSeparator = "\xE2\x80\xA9";

// Bytes of the paragraph terminator at `offset`; 0 when there is none.
size_t StorageTerminatorAt(std::string_view text, size_t offset) {
  // The offset must lie inside the text.
  if (text[offset] == '\n')
    return 1;
  if (text[offset] == '\r')
    return offset + 1 < text.size() && text[offset + 1] == '\n' ? 2 : 1;
  return text.substr(offset, 3) == kParagraphSeparator ? 3 : 0;
}

// Whether a paragraph terminator ends just before `offset`.
bool TerminatorEndsAt(std::string_view text, size_t offset) {
  if (offset == 0)
    return false;
  // For CR LF the LF alone decides, so the pair needs no case of its own.
  const char c = text[offset - 1];
  if (c == '\n' || c == '\r')
    return true;
  return offset >= 3 && text.substr(offset - 3, 3) == kParagraphSeparator;
}

}  // namespace

size_t Utf16Length(std::string_view utf8) {
  size_t units = 0;
  for (size_t offset = 0; offset < utf8.size();) {
    size_t bytes = 0, step = 0;
    StepAt(utf8, offset, &bytes, &step);
    offset += bytes;
    units += step;
  }
  return units;
}

TextStorage::TextStorage(gfx::AttributedString text)
    : text_(std::move(text)), length16_(Utf16Length(text_.Text())) {}

// Stops before the character that would pass the index. In "a", e-acute, emoji, "b", index 3 lies
// inside the emoji: 2 units are behind it and 2 more would make 4, so the answer is byte 3, the
// emoji's start. An index past the end gives the text's size.
size_t TextStorage::ByteOffset(size_t index16) const {
  const std::string& text = text_.Text();
  size_t offset = 0;
  for (size_t units = 0; offset < text.size();) {
    size_t bytes = 0, step = 0;
    StepAt(text, offset, &bytes, &step);
    if (units + step > index16)
      break;
    offset += bytes;
    units += step;
  }
  return offset;
}

size_t TextStorage::Utf16Index(size_t byteOffset) const {
  return Utf16Length(std::string_view(text_.Text()).substr(0, byteOffset));
}

gfx::TextRange TextStorage::ByteRange(TextRange16 range) const {
  const size_t start = ByteOffset(range.location);
  // The length is cut to the text's before the addition, so that a huge length meaning "to the
  // end" does not wrap round: {3, max} on 8 units ends at 11, which ByteOffset clips.
  const size_t end = ByteOffset(range.location + std::min(range.length, length16_));
  return gfx::TextRange{start, std::max(start, end) - start};
}

TextRange16 TextStorage::Utf16Range(gfx::TextRange range) const {
  const size_t start = Utf16Index(range.location);
  return TextRange16{start, Utf16Index(range.End()) - start};
}

std::string TextStorage::Substring(TextRange16 range) const {
  const gfx::TextRange bytes = ByteRange(range);
  return text_.Text().substr(bytes.location, bytes.length);
}

void TextStorage::ReplaceCharacters(TextRange16 range, std::string_view utf8) {
  const gfx::TextRange bytes = ByteRange(range);
  // The byte before the range belongs to the character before it, and any byte of a character
  // finds its run.
  const size_t from = bytes.location > 0 ? bytes.location - 1 : bytes.location;
  ReplaceCharacters(range, utf8, text_.AttributesAt(from));
}

void TextStorage::ReplaceCharacters(TextRange16 range,
                                    std::string_view utf8,
                                    const gfx::TextAttributes& attributes) {
  // The new text is put together beside the old one. The attributes may be a reference into text_,
  // as from the overload above, and the runs are too, so text_ must stay untouched until the last
  // Append.
  const gfx::TextRange bytes = ByteRange(range);
  const std::string& old = text_.Text();
  gfx::AttributedString next;
  for (const gfx::AttributedString::Run& run : text_.Runs()) {
    // What lies before the range; a run that spans the range gives its head here and its tail in
    // the second loop.
    const size_t end = std::min(run.range.End(), bytes.location);
    if (run.range.location < end)
      next.Append(std::string_view(old).substr(run.range.location, end - run.range.location),
                  run.attributes);
  }
  next.Append(utf8, attributes);
  for (const gfx::AttributedString::Run& run : text_.Runs()) {
    const size_t start = std::max(run.range.location, bytes.End());
    if (start < run.range.End())
      next.Append(std::string_view(old).substr(start, run.range.End() - start), run.attributes);
  }
  // Measured while text_ is still the old text, to which these bytes belong. It is the clipped
  // range that gets reported.
  const TextRange16 replaced = Utf16Range(bytes);
  text_ = std::move(next);
  length16_ = Utf16Length(text_.Text());
  // Told even while editing is open, with the new text and length already in place.
  if (charactersChanged_)
    charactersChanged_(replaced, Utf16Length(utf8));
  Changed();
}

void TextStorage::SetAttributedString(gfx::AttributedString text) {
  const TextRange16 replaced{0, length16_};
  text_ = std::move(text);
  length16_ = Utf16Length(text_.Text());
  if (charactersChanged_)
    charactersChanged_(replaced, length16_);
  Changed();
}

void TextStorage::SetAttributes(const gfx::TextAttributes& attributes, TextRange16 range) {
  text_.SetAttributes(attributes, ByteRange(range));
  Changed();
}

void TextStorage::ModifyAttributes(TextRange16 range,
                                   const std::function<void(gfx::TextAttributes&)>& change) {
  text_.ModifyAttributes(ByteRange(range), change);
  Changed();
}

const gfx::TextAttributes& TextStorage::AttributesAt(size_t index,
                                                     TextRange16* effectiveRange) const {
  gfx::TextRange bytes;
  const gfx::TextAttributes& attributes =
      text_.AttributesAt(index < length16_ ? ByteOffset(index) : text_.Length(), &bytes);
  if (effectiveRange)
    *effectiveRange = Utf16Range(bytes);
  return attributes;
}

TextRange16 TextStorage::LongestEffectiveRange(size_t index,
                                               TextRange16 within,
                                               const SameAttribute& same) const {
  const size_t end = std::min(within.End(), length16_);
  // An index outside the clipped limit has no run to grow from and gets an empty range.
  if (index < within.location || index >= end)
    return TextRange16{std::min(index, length16_), 0};
  const gfx::TextRange limit = ByteRange(TextRange16{within.location, end - within.location});
  const gfx::TextAttributes& here = AttributesAt(index);
  const auto& runs = text_.Runs();
  const size_t at = ByteOffset(index);
  size_t i = 0;
  // Finds the run that holds the index: the first one that ends after it.
  while (i < runs.size() && runs[i].range.End() <= at)
    ++i;
  size_t first = i, last = i;
  // Neighbours are compared with the run at the index, and only while they reach into the limit.
  // The outer runs may stick out of it, so the ends are clipped below.
  while (first > 0 && runs[first - 1].range.End() > limit.location &&
         same(runs[first - 1].attributes, here))
    --first;
  while (last + 1 < runs.size() && runs[last + 1].range.location < limit.End() &&
         same(runs[last + 1].attributes, here))
    ++last;
  const size_t startByte = std::max(runs[first].range.location, limit.location);
  const size_t endByte = std::min(runs[last].range.End(), limit.End());
  return Utf16Range(gfx::TextRange{startByte, endByte - startByte});
}

void TextStorage::BeginEditing() {
  ++editing_;
}

void TextStorage::EndEditing() {
  // An EndEditing without its BeginEditing does nothing, so the count cannot go negative.
  if (editing_ == 0)
    return;
  if (--editing_ == 0 && pendingEdit_) {
    // Cleared before the call, since the handler may edit in its turn and open a new pending edit.
    pendingEdit_ = false;
    if (edited_)
      edited_();
  }
}

void TextStorage::Changed() {
  if (editing_ > 0) {
    pendingEdit_ = true;
    return;
  }
  if (edited_)
    edited_();
}

TextRange16 TextStorage::ParagraphRange(TextRange16 range) const {
  const std::string_view text = text_.Text();
  const gfx::TextRange bytes = ByteRange(range);
  size_t start = bytes.location;
  while (start > 0 && !TerminatorEndsAt(text, start))
    --start;
  // The paragraph that holds the range's last character ends the widened range.
  size_t end = bytes.length > 0 ? bytes.End() - 1 : bytes.location;
  // Back from a continuation byte to the lead byte, so that a U+2029 at the end of the range is
  // recognised. Without this its last byte would match nothing and the scan would run on into the
  // next paragraph.
  while (end > bytes.location && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    --end;
  // Without a terminator the paragraph ends with the text.
  while (end < text.size()) {
    if (const size_t terminator = StorageTerminatorAt(text, end)) {
      end += terminator;
      break;
    }
    ++end;
  }
  return Utf16Range(gfx::TextRange{start, std::min(end, text.size()) - start});
}

}  // namespace appkit
