/*
 * Keeps runs_ as an ordered cover of text_ without gaps, empty runs or equal neighbours; empty
 * text has no runs. Range edits split the runs at both ends, change those between and let Coalesce
 * join what became equal.
 */
#include "platform/graphics/attributed_string.h"

#include <cstddef>
#include <utility>

namespace gfx {

// Coalesce relies on this comparison: an attribute left out of it would be lost when two runs
// differing only there are merged.
bool TextAttributes::operator==(const TextAttributes& other) const {
  return font == other.font && foreground == other.foreground && background == other.background &&
         underline == other.underline && strikethrough == other.strikethrough &&
         paragraph == other.paragraph && underlineColor == other.underlineColor &&
         link == other.link;
}

bool AttributedString::Run::operator==(const Run& other) const {
  return range == other.range && attributes == other.attributes;
}

AttributedString::AttributedString(std::string text, const TextAttributes& attributes)
    : text_(std::move(text)) {
  if (!text_.empty())
    runs_.push_back(Run{TextRange{0, text_.size()}, attributes});
}

void AttributedString::Append(std::string_view text, const TextAttributes& attributes) {
  if (text.empty())
    return;
  // The run is built before text_ grows, because the old size is its start: "bold" after "plain"
  // gets {5, 4}.
  runs_.push_back(Run{TextRange{text_.size(), text.size()}, attributes});
  text_.append(text);
  Coalesce();
}

void AttributedString::SetAttributes(const TextAttributes& attributes, TextRange range) {
  ModifyAttributes(range, [&](TextAttributes& a) { a = attributes; });
}

// The result refers into runs_ or to the static kNone, so don't hold it across an edit of the
// string.
const TextAttributes& AttributedString::AttributesAt(size_t index,
                                                     TextRange* effectiveRange) const {
  static const TextAttributes kNone;
  for (const Run& run : runs_) {
    if (index >= run.range.location && index < run.range.End()) {
      if (effectiveRange)
        *effectiveRange = run.range;
      return run.attributes;
    }
  }
  if (effectiveRange)
    *effectiveRange = TextRange{text_.size(), 0};
  return kNone;
}

// Splitting {5, 4} at 7 leaves {5, 2}, inserts {7, 2} after it and returns the new run's index. An
// index already on a boundary splits nothing, and the end of the text gives runs_.size().
size_t AttributedString::SplitAt(size_t index) {
  for (size_t i = 0; i < runs_.size(); ++i) {
    Run& run = runs_[i];
    if (index == run.range.location)
      return i;
    if (index > run.range.location && index < run.range.End()) {
      // The tail is taken before the run is shortened, as End() depends on the length.
      Run tail{TextRange{index, run.range.End() - index}, run.attributes};
      run.range.length = index - run.range.location;
      runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
      return i + 1;
    }
  }
  return runs_.size();
}

void AttributedString::Coalesce() {
  std::vector<Run> merged;
  for (Run& run : runs_) {
    if (!merged.empty() && merged.back().attributes == run.attributes)
      merged.back().range.length += run.range.length;
    else
      merged.push_back(std::move(run));
  }
  runs_ = std::move(merged);
}

}  // namespace gfx
