/*
 * Shows and edits attributed text. Keys become named commands or typed text, and clicks and drags
 * become selections; typing, pasting, cutting and deleting meet in UserReplace, which asks the
 * delegate, records the undo step, changes the storage, marks links and moves the caret. The
 * storage's edited handler then keeps positions within the text, lays out again and fits the
 * frame. A selection is a range plus anchor_, its fixed end, and caretEnd_, its moving end;
 * SetSelectedRange resets both, so code that extends a selection sets them afterwards. Layout
 * works in container coordinates, which differ from the view's by inset_.
 */
#include "platform/appkit/text/text_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/appkit/application.h"
#include "platform/appkit/clip_view.h"
#include "platform/appkit/event.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/pasteboard.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/text/link_detection.h"
#include "platform/appkit/text/rtf.h"
#include "platform/appkit/text/word_edges.h"
#include "platform/appkit/undo_manager.h"
#include "platform/appkit/utf8.h"
#include "platform/appkit/window.h"
#include "platform/graphics/canvas.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/workspace.h"

namespace appkit {
namespace {

// The time between two switches of the caret, so a full cycle of on and off takes a second.
constexpr int64_t kCaretBlinkMs = 500;
// A pause in typing this long ends the run that one undo takes back.
constexpr int64_t kTypingPauseMs = 1000;

// The text as code points, each with the UTF-16 position it starts at.
struct CodePoints {
  // For "a", an emoji and "b" there are three points, and starts holds 0, 1, 3, 4.
  std::vector<char32_t> points;
  std::vector<size_t> starts;  // one more than points: the end
};

CodePoints Decode(std::string_view text) {
  CodePoints out;
  size_t units = 0;
  for (size_t i = 0; i < text.size();) {
    const std::string_view rest = text.substr(i);
    const char32_t c = FirstCodePoint(rest);
    // At least one byte, so the loop ends, and never past the text.
    const size_t bytes = std::max<size_t>(1, std::min(EncodeUtf8(c).size(), rest.size()));
    out.points.push_back(c);
    out.starts.push_back(units);
    units += c >= 0x10000 ? 2 : 1;
    i += bytes;
  }
  // The closing entry lets callers read starts[i] for i equal to the number of points.
  out.starts.push_back(units);
  return out;
}

// The text of a range with its attributes.
gfx::AttributedString AttributedSubstring(const TextStorage& storage, TextRange16 range) {
  gfx::AttributedString part;
  const gfx::TextRange bytes = storage.ByteRange(range);
  for (const gfx::AttributedString::Run& run : storage.AttributedString().Runs()) {
    // The part of the run inside the range; a run outside it gives to <= from and adds nothing.
    const size_t from = std::max(run.range.location, bytes.location);
    const size_t to = std::min(run.range.End(), bytes.End());
    if (to > from)
      part.Append(std::string_view(storage.Text()).substr(from, to - from), run.attributes);
  }
  return part;
}

void ReplaceWithAttributedText(TextStorage& storage,
                               TextRange16 range,
                               const gfx::AttributedString& text) {
  // Held together as one edit, so that the edited handler lays out once, with the final
  // attributes, and not again for each run.
  storage.BeginEditing();
  storage.ReplaceCharacters(range, text.Text(), text.AttributesAt(0));
  // A storage of the new text alone turns the runs' byte ranges into UTF-16 ranges, which are then
  // moved to where the text went in. The location must therefore lie within the text, as
  // UserReplace sees to.
  const TextStorage inserted(text);
  for (const gfx::AttributedString::Run& run : text.Runs()) {
    const TextRange16 local = inserted.Utf16Range(run.range);
    storage.SetAttributes(run.attributes,
                          TextRange16{range.location + local.location, local.length});
  }
  storage.EndEditing();
}

}  // namespace

TextView::TextView(const gfx::Rect& frame)
    : View(frame), layout_(&storage_, &container_), minSize_(frame.size) {
  // With y growing downwards the view agrees with the layout, whose later lines have larger y.
  SetFlipped(true);
  typing_.font = layout_.BaseFont();
  // Every change of the text, ours or a formatter's, lays out again.
  storage_.SetEditedHandler([this] {
    // The text may have become shorter. The location is cut first, so that length - location
    // cannot wrap below zero, and all positions are valid before TextChanged lays out and draws.
    const size_t length = storage_.Length();
    selection_.location = std::min(selection_.location, length);
    selection_.length = std::min(selection_.length, length - selection_.location);
    anchor_ = std::min(anchor_, length);
    caretEnd_ = std::min(caretEnd_, length);
    TextChanged();
  });
  UpdateContainerFromFrame();
}

TextView::~TextView() = default;

void TextView::SetTextContainerInset(gfx::Size inset) {
  inset_ = inset;
  // The inset takes from the container's width on both sides, so the container comes before the
  // new layout.
  UpdateContainerFromFrame();
  TextChanged();
}

void TextView::SetDrawsBackground(bool draws) {
  drawsBackground_ = draws;
  SetNeedsDisplay(true);
}

void TextView::SetBackgroundColor(const gfx::Color& color) {
  backgroundColor_ = color;
  SetNeedsDisplay(true);
}

void TextView::TextChanged() {
  // Must come first: SizeToFit measures the layout and would otherwise see the old one.
  layout_.Invalidate();
  SizeToFit();
  SetNeedsDisplay(true);
}

void TextView::SetString(std::string_view utf8) {
  SetAttributedString(gfx::AttributedString(std::string(utf8), typing_));
}

void TextView::SetAttributedString(gfx::AttributedString text) {
  // A change by the program: neither the delegate's ShouldChangeText nor undo is involved, and the
  // caret goes to the end without a selection notice.
  storage_.SetAttributedString(std::move(text));
  DetectLinks(TextRange16{0, storage_.Length()});
  selection_ = TextRange16{storage_.Length(), 0};
  anchor_ = caretEnd_ = selection_.location;
}

void TextView::ReplaceCharacters(TextRange16 range, std::string_view utf8) {
  storage_.ReplaceCharacters(range, utf8);
  DetectLinks(TextRange16{range.location, Utf16Length(utf8)});
  // The selection collapses to its start, cut to the new length.
  SetSelectedRange(TextRange16{std::min(selection_.location, storage_.Length()), 0});
}

void TextView::SetFont(const gfx::Font& font) {
  // Set in three places: for text typed next, for the layout's base font, and for the text already
  // there.
  typing_.font = font;
  layout_.SetBaseFont(font);
  storage_.ModifyAttributes(TextRange16{0, storage_.Length()},
                            [&](gfx::TextAttributes& a) { a.font = font; });
  TextChanged();  // also for an empty text: the line height follows the font
}

void TextView::SetTextColor(const std::optional<gfx::Color>& color) {
  typing_.foreground = color;
  storage_.ModifyAttributes(TextRange16{0, storage_.Length()},
                            [&](gfx::TextAttributes& a) { a.foreground = color; });
}

void TextView::SetAlignment(gfx::TextAlignment alignment) {
  auto align = [alignment](gfx::TextAttributes& a) {
    // Starts from the paragraph style in place, so that indents and spacing survive a change of
    // alignment.
    gfx::ParagraphStyle style = a.paragraph.value_or(gfx::ParagraphStyle{});
    style.alignment = alignment;
    a.paragraph = style;
  };
  // The typing attributes too, so that text typed into an empty view is aligned.
  align(typing_);
  storage_.ModifyAttributes(TextRange16{0, storage_.Length()}, align);
}

// --- Selection.

void TextView::SetSelectedRange(TextRange16 range) {
  // Clipped before the delegate sees the range, and again afterwards, because the delegate may
  // answer a range beyond the text.
  const size_t length = storage_.Length();
  range.location = std::min(range.location, length);
  range.length = std::min(range.length, length - range.location);
  if (delegate_)
    range = delegate_->WillChangeSelection(*this, selection_, range);
  range.location = std::min(range.location, length);
  range.length = std::min(range.length, length - range.location);
  const bool changed = !(range == selection_);
  selection_ = range;
  // The start becomes the fixed end and the end the moving one. MoveTo and the mouse methods
  // overwrite this after the call when the selection runs the other way.
  anchor_ = range.location;
  caretEnd_ = range.End();
  UpdateTypingAttributesFromSelection();
  RestartBlink();
  SetNeedsDisplay(true);
  // Last, so that the delegate finds the new state complete, and only for a real change.
  if (changed && delegate_)
    delegate_->DidChangeSelection(*this);
}

void TextView::SetSelectedTextAttributes(const LayoutManager::TemporaryAttributes& attributes) {
  selected_ = attributes;
  SetNeedsDisplay(true);
}

void TextView::UpdateTypingAttributesFromSelection() {
  // A plain text view keeps its typing attributes, and an empty text has no character to take them
  // from.
  if (!rich_ || storage_.Length() == 0)
    return;
  // The character before the selection, or the first one at the start of the text, so that typing
  // goes on in the style to the left.
  const size_t at = selection_.location > 0 ? selection_.location - 1 : 0;
  typing_ = storage_.AttributesAt(at);
}

// --- Editing.

bool TextView::ShouldChangeTextInRange(TextRange16 range, const std::string& replacement) {
  // A read-only view refuses without asking; without a delegate an editable one agrees.
  if (!editable_)
    return false;
  return !delegate_ || delegate_->ShouldChangeText(*this, range, replacement);
}

void TextView::DidChangeText() {
  if (delegate_)
    delegate_->DidChangeText(*this);
}

bool TextView::ContinuesTypingRun(TextRange16 range,
                                  const std::string& typed,
                                  const UndoManager& undo) {
  // Typing goes on with a run only if nothing is selected, the caret stands right after the run's
  // text, no other undo step came between, no undo group is open and the pause was shorter than
  // kTypingPauseMs.
  if (!typingRun_ || range.length != 0 || range.location != typingRun_->inserted.End() ||
      undo.ChangeCount() != typingRunChange_ || undo.GroupingLevel() > 0 ||
      runloop::Main().NowMs() - typingRunLastMs_ >= kTypingPauseMs)
    return false;
  // A word begun after a space or a sign starts a run of its own.
  const std::string before = storage_.Substring(TextRange16{range.location - 1, 1});
  // Typing "ab cd" makes two runs: "b" follows a word byte and the space is no word byte, so both
  // continue, but "c" after the space starts anew. One undo then removes "cd", the next "ab ".
  return typed.empty() || before.empty() || !IsWordByte(typed[0]) || IsWordByte(before[0]);
}

// The common way for edits by the user and for undo steps. Answers false, with nothing changed,
// when the edit is refused.
bool TextView::UserReplace(TextRange16 range,
                           const gfx::AttributedString& replacement,
                           bool ask,
                           EditKind kind) {
  // Clipped first, since the undo step below needs the exact range that gets replaced.
  const size_t length = storage_.Length();
  range.location = std::min(range.location, length);
  range.length = std::min(range.length, length - range.location);
  if (ask && !ShouldChangeTextInRange(range, replacement.Text()))
    return false;
  // Where the new text will stand; undoing puts the old text back over this range.
  const TextRange16 inserted{range.location, Utf16Length(replacement.Text())};
  if (UndoManager* undo = GetUndoManager()) {
    if (kind == EditKind::kTyped && ContinuesTypingRun(range, replacement.Text(), *undo)) {
      // The registered step shares this object, so it grows with the run and no new step is
      // needed. "a", "b", "c" typed at 4 turn {4, 1} into {4, 3}, and one undo takes back all
      // three.
      typingRun_->inserted.length += inserted.length;
    } else {
      // The old text with its attributes, for the step back.
      auto run = std::make_shared<UndoRun>(UndoRun{inserted, AttributedSubstring(storage_, range)});
      // Held weakly, so the step does not keep the view alive and does nothing once the view is
      // gone.
      std::weak_ptr<View> weak = weak_from_this();
      // Undoing runs UserReplace again, which registers the opposite change in its turn. The
      // delegate is not asked about it.
      undo->RegisterUndo([weak, run] {
        if (std::shared_ptr<View> view = weak.lock())
          static_cast<TextView*>(view.get())
              ->UserReplace(run->inserted, run->replaced,
                            /*ask=*/false);
      });
      // An edit other than typing closes the run.
      typingRun_ = kind == EditKind::kTyped ? run : nullptr;
    }
    // Read after the registration, so that our own step is not taken for a foreign one at the next
    // key.
    typingRunChange_ = undo->ChangeCount();
    typingRunLastMs_ = runloop::Main().NowMs();
  }
  // The old text was saved above and must not change before that. The caret is set after the links
  // are marked, and the delegate hears of the change last.
  ReplaceWithAttributedText(storage_, range, replacement);
  DetectLinks(inserted);
  SetSelectedRange(TextRange16{inserted.End(), 0});
  ScrollCaretToVisible();
  DidChangeText();
  return true;
}

void TextView::InsertText(std::string_view utf8) {
  // Not counted as typing, so a line break or pasted text gets an undo step of its own.
  InsertTextAs(utf8, EditKind::kOther);
}

void TextView::InsertTextAs(std::string_view utf8, EditKind kind) {
  // Plain text has one set of attributes throughout, that of its first character; an empty text
  // takes the typing attributes.
  gfx::TextAttributes attributes = typing_;
  if (!rich_ && storage_.Length() > 0)
    attributes = storage_.AttributesAt(0);
  (void)UserReplace(selection_, gfx::AttributedString(std::string(utf8), attributes), true, kind);
}

void TextView::Copy() {
  // With nothing selected the pasteboard keeps what it holds.
  if (selection_.length == 0)
    return;
  Pasteboard& board = Pasteboard::General();
  board.ClearContents();
  // A plain string goes on the board in both modes; rich text adds RTF next to it.
  board.SetString(storage_.Substring(selection_));
  if (rich_) {
    board.SetData(kPasteboardTypeRtf,
                  WriteRtf(AttributedSubstring(storage_, selection_), layout_.BaseFont()));
  }
}

void TextView::Cut() {
  if (selection_.length == 0 || !editable_)
    return;
  // Copied before the removal, while the storage still has the text. If the delegate refuses the
  // removal, the copy stays on the pasteboard.
  Copy();
  (void)UserReplace(selection_, gfx::AttributedString(), true);
}

void TextView::Paste() {
  if (!editable_)
    return;
  const Pasteboard& board = Pasteboard::General();
  if (rich_) {
    // RTF is preferred in a rich view. If there is none, or ReadRtf fails, the plain string below
    // is inserted with the typing attributes.
    gfx::AttributedString text;
    if (std::optional<std::string> rtf = board.DataForType(kPasteboardTypeRtf);
        rtf && ReadRtf(*rtf, layout_.BaseFont(), &text)) {
      (void)UserReplace(selection_, text, true);
      return;
    }
  }
  if (std::optional<std::string> text = board.StringForType())
    InsertText(*text);
}

void TextView::SelectAll() {
  SetSelectedRange(TextRange16{0, storage_.Length()});
}

// --- Commands.

std::string_view TextView::CommandForKey(const Event& event) {
  // Only these four modifiers count. Shift is then split off, because for most keys it only
  // extends the selection or turns the direction, while the others choose the command and are
  // compared for an exact match.
  const uint64_t held = event.ModifierFlags() &
                        (kShiftModifier | kControlModifier | kOptionModifier | kCommandModifier);
  const bool shift = held & kShiftModifier;
  const uint64_t others = held & ~kShiftModifier;
  if (others == kCommandModifier) {
    // Both cases are tested because Shift may give the capital. A letter with no command here
    // falls through to the key codes.
    const std::string& c = event.CharactersIgnoringModifiers();
    if (c == "a" || c == "A")
      return "selectAll:";
    if (c == "x" || c == "X")
      return "cut:";
    if (c == "c" || c == "C")
      return "copy:";
    if (c == "v" || c == "V")
      return "paste:";
    if (c == "z" || c == "Z")
      return shift ? "redo:" : "undo:";
    if ((c == "y" || c == "Y") && !shift)
      return "redo:";
  }
  switch (event.KeyCode()) {
    case kKeyReturn:
    case kKeyKeypadEnter:
      // Option is tested before Shift, so it wins when both are held.
      return others == kOptionModifier ? "insertNewlineIgnoringFieldEditor:"
             : shift                   ? "insertLineBreak:"
                                       : "insertNewline:";
    case kKeyTab:
      // Ctrl+Tab leaves the text view, as on the Linux desktops.
      if (others == kCommandModifier || others == kControlModifier)
        return shift ? "selectPreviousKeyView:" : "selectNextKeyView:";
      if (others == kOptionModifier)
        return "insertTabIgnoringFieldEditor:";
      return shift ? "insertBacktab:" : "insertTab:";
    case kKeyLeftArrow:
      if (others == kCommandModifier || others == kOptionModifier)
        return shift ? "moveWordLeftAndModifySelection:" : "moveWordLeft:";
      return shift ? "moveLeftAndModifySelection:" : "moveLeft:";
    case kKeyRightArrow:
      if (others == kCommandModifier || others == kOptionModifier)
        return shift ? "moveWordRightAndModifySelection:" : "moveWordRight:";
      return shift ? "moveRightAndModifySelection:" : "moveRight:";
    case kKeyUpArrow:
      return shift ? "moveUpAndModifySelection:" : "moveUp:";
    case kKeyDownArrow:
      return shift ? "moveDownAndModifySelection:" : "moveDown:";
    case kKeyHome:
      if (others == kCommandModifier)
        return shift ? "moveToBeginningOfDocumentAndModifySelection:"
                     : "moveToBeginningOfDocument:";
      return shift ? "moveToBeginningOfLineAndModifySelection:" : "moveToBeginningOfLine:";
    case kKeyEnd:
      if (others == kCommandModifier)
        return shift ? "moveToEndOfDocumentAndModifySelection:" : "moveToEndOfDocument:";
      return shift ? "moveToEndOfLineAndModifySelection:" : "moveToEndOfLine:";
    case kKeyDelete:
      return others == kCommandModifier || others == kOptionModifier ? "deleteWordBackward:"
                                                                     : "deleteBackward:";
    case kKeyForwardDelete:
      // Shift with Delete or Insert, and Command with Insert, are the clipboard keys of PC
      // keyboards.
      if (shift && others == 0)
        return "cut:";
      return others == kCommandModifier ? "deleteWordForward:" : "deleteForward:";
    case kKeyHelp:  // the Insert key of PC keyboards
      if (shift && others == 0)
        return "paste:";
      return others == kCommandModifier ? "copy:" : std::string_view();
    default:
      // No command: KeyDown then takes the event as text.
      return {};
  }
}

void TextView::DoCommandBySelector(std::string_view command) {
  // The delegate comes first, and its true means that the command is done.
  if (delegate_ && delegate_->DoCommand(*this, command))
    return;
  PerformCommand(command);
}

size_t TextView::LineStart(size_t index) {
  for (const LayoutManager::LineFragment& line : layout_.LineFragments())
    if (index >= line.characters.location && index < line.characters.End())
      return line.characters.location;
  return layout_.LineFragments().empty() || index < storage_.Length()
             ? 0
             : std::min(index, layout_.LineFragments().back().characters.End());
}

size_t TextView::LineEnd(size_t index) {
  for (const LayoutManager::LineFragment& line : layout_.LineFragments()) {
    if (index >= line.characters.location && index < line.characters.End()) {
      // Before the line's break, not after it.
      const std::string tail = storage_.Substring(line.characters);
      // The line "cd\r\n" at 3 ends at 7; the two units of its break bring the answer to 5.
      size_t end = line.characters.End();
      if (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r'))
        end -= (tail.size() >= 2 && tail[tail.size() - 2] == '\r' && tail.back() == '\n') ? 2 : 1;
      return end;
    }
  }
  return storage_.Length();
}

size_t TextView::VerticalNeighbour(size_t index, int direction) {
  // Looks up the point just above or below the caret at the same x. Above the first line y is
  // negative, and the caret goes to the start of the text.
  const gfx::Rect caret = layout_.CaretRect(index);
  const double y = direction < 0 ? caret.MinY() - 1 : caret.MaxY() + 1;
  if (y < 0)
    return 0;
  return layout_.CharacterIndexAtPoint(gfx::Point{caret.X(), y});
}

void TextView::MoveTo(size_t index, bool extend) {
  index = std::min(index, storage_.Length());
  // Read before SetSelectedRange, which overwrites anchor_, and put back after it. With the anchor
  // at 5, extending to 2 selects {2, 3} and leaves anchor_ at 5 and caretEnd_ at 2.
  const size_t anchor = extend ? anchor_ : index;
  SetSelectedRange(
      TextRange16{std::min(anchor, index), std::max(anchor, index) - std::min(anchor, index)});
  anchor_ = anchor;
  // The moving end is where the caret is drawn and where the next move starts.
  caretEnd_ = index;
  ScrollCaretToVisible();
}

void TextView::PerformCommand(std::string_view command) {
  // "moveLeftAndModifySelection:" becomes "moveLeft:" with extend set, so that a movement is
  // written once for both forms.
  const std::string_view kModify = "AndModifySelection:";
  const bool extend = command.size() > kModify.size() && command.ends_with(kModify);
  const std::string name =
      extend ? std::string(command.substr(0, command.size() - kModify.size())) + ":"
             : std::string(command);
  const size_t length = storage_.Length();
  // With a selection, moves start from its moving end, which may be the left one.
  const size_t caret = selection_.length == 0 ? selection_.location : caretEnd_;
  // Moves go by code points, so the caret does not stop inside a surrogate pair.
  const CodePoints text = Decode(storage_.Text());
  // The last start before the position, or 0 at the beginning. With starts 0, 1, 3, 4, previous(3)
  // is 1 and next(1) is 3.
  auto previous = [&](size_t at) {
    auto it = std::lower_bound(text.starts.begin(), text.starts.end(), at);
    return it == text.starts.begin() ? 0 : *(it - 1);
  };
  auto next = [&](size_t at) {
    // The first start after the position; at the end of the text there is none, and the length is
    // the answer.
    auto it = std::upper_bound(text.starts.begin(), text.starts.end(), at);
    return it == text.starts.end() ? length : *it;
  };
  // Skips what is not a word and then the word itself. In "ab, cd", going left from 6 gives 4 and
  // then 0; going right from 0 gives 2 and then 6.
  auto wordEdge = [&](size_t at, int direction) {
    auto it = std::lower_bound(text.starts.begin(), text.starts.end(), at);
    size_t i = static_cast<size_t>(it - text.starts.begin());
    if (direction < 0) {
      while (i > 0 && !IsWordCharacter(text.points[i - 1]))
        --i;
      while (i > 0 && IsWordCharacter(text.points[i - 1]))
        --i;
    } else {
      while (i < text.points.size() && !IsWordCharacter(text.points[i]))
        ++i;
      while (i < text.points.size() && IsWordCharacter(text.points[i]))
        ++i;
    }
    // Valid also when i has reached the number of points, thanks to the closing entry.
    return text.starts[i];
  };
  // Without extending, left and right first collapse a selection to its edge on that side and do
  // not step over a character.
  if (name == "moveLeft:")
    MoveTo(selection_.length > 0 && !extend ? selection_.location : previous(caret), extend);
  else if (name == "moveRight:")
    MoveTo(selection_.length > 0 && !extend ? selection_.End() : next(caret), extend);
  else if (name == "moveWordLeft:")
    MoveTo(wordEdge(caret, -1), extend);
  else if (name == "moveWordRight:")
    MoveTo(wordEdge(caret, 1), extend);
  else if (name == "moveUp:")
    MoveTo(VerticalNeighbour(caret, -1), extend);
  else if (name == "moveDown:")
    MoveTo(VerticalNeighbour(caret, 1), extend);
  else if (name == "moveToBeginningOfLine:")
    MoveTo(LineStart(caret), extend);
  else if (name == "moveToEndOfLine:")
    MoveTo(LineEnd(caret), extend);
  else if (name == "moveToBeginningOfDocument:")
    MoveTo(0, extend);
  else if (name == "moveToEndOfDocument:")
    MoveTo(length, extend);
  else if (command == "selectAll:")
    SelectAll();
  else if (command == "copy:")
    Copy();
  else if (command == "cut:")
    Cut();
  else if (command == "paste:")
    Paste();
  else if (command == "undo:" || command == "redo:") {
    if (UndoManager* undo = GetUndoManager())
      (void)(command == "undo:" ? undo->Undo() : undo->Redo());
  } else if (command == "selectNextKeyView:" || command == "insertBacktab:" ||
             command == "selectPreviousKeyView:") {
    // Shift+Tab arrives as insertBacktab and goes back to the previous key view, whereas a plain
    // Tab is typed further down.
    if (Window* window = GetWindow())
      (void)(command == "selectNextKeyView:" ? window->SelectNextKeyView()
                                             : window->SelectPreviousKeyView());
  } else if (!editable_) {
    // The commands below change the text, so a read-only view stops here; Cut and Paste above test
    // this themselves.
    return;
  } else if (command == "insertNewline:" || command == "insertNewlineIgnoringFieldEditor:") {
    InsertText("\n");
  } else if (command == "insertLineBreak:") {
    // Breaks the line but not the paragraph: ParagraphRange does not count U+2028 as an ending.
    InsertText("\xE2\x80\xA8");  // U+2028
  } else if (command == "insertTab:" || command == "insertTabIgnoringFieldEditor:") {
    InsertText("\t");
  } else if (command == "deleteBackward:" || command == "deleteForward:" ||
             command == "deleteWordBackward:" || command == "deleteWordForward:") {
    // A selection is deleted as it is by the four commands alike; the direction matters only for a
    // bare caret.
    TextRange16 range = selection_;
    if (range.length == 0) {
      const bool forward = command == "deleteForward:" || command == "deleteWordForward:";
      // Backwards the range ends at the caret, forwards it starts there. After "a" and an emoji,
      // with the caret at 3, deleting backwards takes {1, 2}, the whole pair.
      const size_t from = forward                            ? caret
                          : command == "deleteWordBackward:" ? wordEdge(caret, -1)
                                                             : previous(caret);
      const size_t to = command == "deleteForward:"       ? next(caret)
                        : command == "deleteWordForward:" ? wordEdge(caret, 1)
                                                          : caret;
      range = TextRange16{from, to - from};
    }
    // At the edge of the text there is nothing to delete, so neither the delegate is asked nor an
    // undo step made.
    if (range.length > 0)
      (void)UserReplace(range, gfx::AttributedString(), true);
  }
}

// --- Events.

void TextView::KeyDown(const Event& event) {
  // Commands are looked up first, so Return and Tab go through the delegate and are not typed as
  // raw characters.
  const std::string_view command = CommandForKey(event);
  if (!command.empty()) {
    DoCommandBySelector(command);
    return;
  }
  const uint64_t held = event.ModifierFlags() & (kControlModifier | kCommandModifier);
  const std::string& typed = event.Characters();
  // Leaves out control characters, DEL and, by the last test, U+F700 to U+F7FF: in UTF-8 these
  // start with EF and a second byte from 9C to 9F. They are private-use code points and not text.
  const bool printable = !typed.empty() && static_cast<unsigned char>(typed[0]) >= 0x20 &&
                         typed[0] != 0x7F &&
                         !(static_cast<unsigned char>(typed[0]) == 0xEF && typed.size() >= 3 &&
                           (static_cast<unsigned char>(typed[1]) & 0xFC) == 0x9C);
  // Shift and Option may be held, since they help to type characters. What is neither command nor
  // text goes on to the base class.
  if (held == 0 && printable && editable_) {
    InsertTextAs(typed, EditKind::kTyped);
    return;
  }
  View::KeyDown(event);
}

size_t TextView::IndexAtEvent(const Event& event) {
  // From window to view coordinates, then less the inset to those of the container.
  const gfx::Point local = ConvertPointFromView(event.LocationInWindow(), nullptr);
  return layout_.CharacterIndexAtPoint(gfx::Point{local.x - inset_.width, local.y - inset_.height});
}

TextRange16 TextView::RangeForClick(size_t index, int clicks) const {
  // One click gives a caret, two a word and three or more a paragraph. Dragging uses the same
  // rule, so it extends by the unit of the first click.
  if (clicks <= 1)
    return TextRange16{index, 0};
  if (clicks >= 3)
    return storage_.ParagraphRange(TextRange16{index, 0});
  const CodePoints text = Decode(storage_.Text());
  // The last start at or before the index is that of the character holding it.
  auto it = std::upper_bound(text.starts.begin(), text.starts.end(), index);
  size_t i = static_cast<size_t>(it - text.starts.begin()) - 1;
  // At the end of the text the last character counts; an empty text has none and gives the empty
  // range.
  if (i >= text.points.size()) {
    if (i == 0)
      return TextRange16{index, 0};
    --i;
  }
  // A character outside words is selected alone: in "ab, cd" index 1 gives {0, 2} and index 2, the
  // comma, {2, 1}.
  const bool word = IsWordCharacter(text.points[i]);
  size_t from = i, to = i + 1;
  if (word) {
    while (from > 0 && IsWordCharacter(text.points[from - 1]))
      --from;
    while (to < text.points.size() && IsWordCharacter(text.points[to]))
      ++to;
  }
  return TextRange16{text.starts[from], text.starts[to] - text.starts[from]};
}

void TextView::SetAutomaticLinkDetectionEnabled(bool on) {
  autoLinks_ = on;
  // Marks the text already there; DetectLinks returns at once when switched off.
  DetectLinks(TextRange16{0, storage_.Length()});
}

void TextView::DetectLinks(TextRange16 range) {
  if (!autoLinks_)
    return;
  // Whole paragraphs are searched, because an edit may complete or break a link that reaches
  // beyond the edited range.
  const TextRange16 paragraphs = storage_.ParagraphRange(range);
  const gfx::TextRange bytes = storage_.ByteRange(paragraphs);
  const std::vector<DetectedLink> links =
      FindLinks(std::string_view(storage_.Text()).substr(bytes.location, bytes.length));
  bool marked = false;  // whether the paragraphs carry a link now
  for (size_t i = paragraphs.location; i < paragraphs.End() && !marked;) {
    TextRange16 run;
    marked = !storage_.AttributesAt(i, &run).link.empty();
    // Goes from run to run, by at least one unit, so the loop ends.
    i = std::max(run.End(), i + 1);
  }
  if (links.empty() && !marked)
    return;  // nothing to mark or clear: no new layout
  // One edit and so one layout. The old marks are cleared first, or text that is no longer a link
  // would keep its mark.
  storage_.BeginEditing();
  storage_.ModifyAttributes(paragraphs, [](gfx::TextAttributes& a) { a.link.clear(); });
  for (const DetectedLink& link : links) {
    // FindLinks counts from the start of the paragraphs, so their offset is added. Only attributes
    // change here, so the byte positions hold throughout.
    const gfx::TextRange at{bytes.location + link.range.location, link.range.length};
    storage_.ModifyAttributes(storage_.Utf16Range(at),
                              [&link](gfx::TextAttributes& a) { a.link = link.url; });
  }
  storage_.EndEditing();
}

std::string TextView::LinkAtEvent(const Event& event) {
  const gfx::Point local = ConvertPointFromView(event.LocationInWindow(), nullptr);
  const gfx::Point inContainer{local.x - inset_.width, local.y - inset_.height};
  // The nearest caret position may sit after the character under the point.
  const size_t index = layout_.CharacterIndexAtPoint(inContainer);
  // So the character before the position is tried as well; at index 0 the same one is tried twice.
  for (size_t i : {index, index > 0 ? index - 1 : index}) {
    if (i >= storage_.Length())
      continue;
    const std::string& link = storage_.AttributesAt(i).link;
    if (link.empty())
      continue;
    // The nearest character may be far from the point, as when a click lands in the blank after a
    // line. Only a point inside the character's own rectangle hits the link.
    for (const gfx::Rect& rect : layout_.EnclosingRects(TextRange16{i, 1}))
      if (rect.Contains(inContainer))
        return link;
  }
  return std::string();
}

void TextView::MouseDown(const Event& event) {
  if (!selectable_)
    return;
  // A plain single click opens a link and leaves the selection as it is; a double click or
  // Shift+click on a link still selects.
  if (autoLinks_ && event.ClickCount() <= 1 && !(event.ModifierFlags() & kShiftModifier)) {
    if (const std::string link = LinkAtEvent(event); !link.empty()) {
      (void)sys::OpenUrl(link.c_str());
      return;
    }
  }
  const size_t index = IndexAtEvent(event);
  dragClicks_ = std::max(1, event.ClickCount());
  if (dragClicks_ == 1 && (event.ModifierFlags() & kShiftModifier)) {
    MoveTo(index, /*extend=*/true);
    // The anchor becomes the origin, so a drag after Shift+click goes on from the old fixed end.
    dragOrigin_ = TextRange16{anchor_, 0};
    return;
  }
  // Kept for MouseDragged, which never selects less than the word or paragraph first clicked.
  dragOrigin_ = RangeForClick(index, dragClicks_);
  SetSelectedRange(dragOrigin_);
  caretEnd_ = dragOrigin_.End();
}

void TextView::MouseDragged(const Event& event) {
  if (!selectable_)
    return;
  // The selection covers the origin and the unit under the pointer. In "ab cd", a double click on
  // "cd" and a drag to "ab" join {3, 2} and {0, 2} to {0, 5}.
  const TextRange16 at = RangeForClick(IndexAtEvent(event), dragClicks_);
  const size_t from = std::min(dragOrigin_.location, at.location);
  const size_t to = std::max(dragOrigin_.End(), at.End());
  SetSelectedRange(TextRange16{from, to - from});
  // Set after SetSelectedRange, which resets both ends. Dragging backwards fixes the origin's end,
  // so that the unit first clicked stays selected: in the example the anchor is 5 and the moving
  // end 0.
  anchor_ = at.location < dragOrigin_.location ? dragOrigin_.End() : dragOrigin_.location;
  caretEnd_ = at.location < dragOrigin_.location ? at.location : at.End();
  ScrollCaretToVisible();
}

void TextView::RightMouseDown(const Event& event) {
  std::shared_ptr<Menu> menu = Menu::Create();
  // The menu items hold the view weakly and do nothing once it is gone.
  std::weak_ptr<View> weak = weak_from_this();
  // The command is kept as a view into its characters, so it must be a literal or something else
  // that outlives the menu.
  auto item = [&](const char* title, std::string_view command, bool enabled) {
    auto entry = MenuItem::Create(title, [weak, command](MenuItem&) {
      if (std::shared_ptr<View> view = weak.lock())
        static_cast<TextView*>(view.get())->DoCommandBySelector(command);
    });
    entry->SetEnabled(enabled);
    menu->AddItem(entry);
  };
  // Otherwise the menu could overrule the enabled states given below.
  menu->SetAutoenablesItems(false);
  const bool selected = selection_.length > 0;
  item("Cut", "cut:", selected && editable_);
  item("Copy", "copy:", selected);
  item("Paste", "paste:", editable_ && Pasteboard::General().StringForType().has_value());
  (void)Menu::PopUpContextMenu(*menu, event, this);
}

bool TextView::RespondsToAction(std::string_view action) const {
  return action == kActionCut || action == kActionCopy || action == kActionPaste ||
         action == kActionSelectAll || action == kActionUndo || action == kActionRedo;
}

void TextView::PerformAction(std::string_view action, Responder* /*sender*/) {
  // Goes straight to the command, without the question to the delegate that DoCommandBySelector
  // puts.
  PerformCommand(action);
}

bool TextView::IsFirstResponder() const {
  const Window* window = GetWindow();
  return window && window->FirstResponder() == this;
}

bool TextView::BecomeFirstResponder() {
  RestartBlink();
  SetNeedsDisplay(true);
  return true;
}

bool TextView::ResignFirstResponder() {
  // Makes a pending blink step stale, so it cannot show the caret again.
  ++blinkGeneration_;
  caretOn_ = false;
  SetNeedsDisplay(true);
  return true;
}

void TextView::ViewDidMoveToWindow() {
  UpdateContainerFromFrame();
}

// The caret shows at once after every change and then blinks while the view is first responder
// (on the run loop's clock, so tests move it).
void TextView::RestartBlink() {
  // A new number ends the timers started before: their step finds another generation and stops, so
  // two never blink at once.
  const uint64_t generation = ++blinkGeneration_;
  caretOn_ = true;
  // A selected range shows no caret and needs no timer.
  if (!IsFirstResponder() || selection_.length > 0)
    return;
  std::weak_ptr<View> weak = weak_from_this();
  // The function refers to itself weakly, and only the posted task holds it. A strong reference
  // would be a cycle that never gets freed; this way it goes with the last task.
  auto tick = std::make_shared<std::function<void()>>();
  *tick = [weak, generation, tick = std::weak_ptr<std::function<void()>>(tick)] {
    std::shared_ptr<View> view = weak.lock();
    auto* self = static_cast<TextView*>(view.get());
    // Ends the chain when the view is gone, the blink was restarted or the focus has moved.
    if (!self || self->blinkGeneration_ != generation || !self->IsFirstResponder())
      return;
    self->caretOn_ = !self->caretOn_;
    self->SetNeedsDisplay(true);
    if (auto again = tick.lock())
      runloop::Main().PostDelayed(kCaretBlinkMs, [again] { (*again)(); });
  };
  runloop::Main().PostDelayed(kCaretBlinkMs, [tick] { (*tick)(); });
}

void TextView::ScrollCaretToVisible() {
  View* superview = Superview();
  // The cast below relies on this name, so only a view placed directly in a clip view scrolls.
  if (!superview || std::strcmp(superview->ClassName(), "ClipView") != 0)
    return;
  auto* clip = static_cast<ClipView*>(superview);
  const gfx::Rect caret = layout_.CaretRect(caretEnd_).Offset(inset_.width, inset_.height);
  const gfx::Rect visible = clip->DocumentVisibleRect();
  gfx::Point origin = visible.origin;
  // The bottom is brought in first and the top after it, so for a caret taller than the visible
  // part the top wins. The same order holds for right and left.
  if (caret.MaxY() > visible.MaxY())
    origin.y = caret.MaxY() - visible.Height();
  if (caret.MinY() < origin.y)
    origin.y = caret.MinY();
  // One more for the width of the caret as DrawRect paints it.
  if (caret.MaxX() + 1 > visible.MaxX())
    origin.x = caret.MaxX() + 1 - visible.Width();
  if (caret.MinX() < origin.x)
    origin.x = caret.MinX();
  if (!(origin == visible.origin))
    clip->ScrollToPoint(clip->ConstrainScrollPoint(origin));
}

// --- Size and drawing.

void TextView::UpdateContainerFromFrame() {
  // Only the tracked sides follow the frame, less the inset at both ends and never below zero: a
  // width of 200 with an inset of 5 gives 190. The layout is thrown away only if the size really
  // changed.
  gfx::Size size = container_.ContainerSize();
  if (container_.WidthTracksTextView())
    size.width = std::max(0.0, Frame().Width() - 2 * inset_.width);
  if (container_.HeightTracksTextView())
    size.height = std::max(0.0, Frame().Height() - 2 * inset_.height);
  if (!(size == container_.ContainerSize())) {
    container_.SetContainerSize(size);
    layout_.Invalidate();
  }
}

void TextView::ResizeSubviewsWithOldSize(gfx::Size oldSize) {
  View::ResizeSubviewsWithOldSize(oldSize);
  UpdateContainerFromFrame();
}

void TextView::ViewDidMoveToSuperview() {
  SizeToFit();
}

void TextView::ResizeWithOldSuperviewSize(gfx::Size oldSuperviewSize) {
  View::ResizeWithOldSuperviewSize(oldSuperviewSize);
  SizeToFit();
}

double TextView::VisibleHeightInScrollView() {
  View* clip = Superview();
  View* scroll = clip ? clip->Superview() : nullptr;
  ScrollView* scrollView = scroll ? scroll->AsScrollView() : nullptr;
  // Answers 0 unless this view is the scroll view's document; SizeToFit takes 0 as "not in a
  // scroll view".
  return scrollView && scrollView->DocumentView() == this ? clip->Bounds().Height() : 0;
}

void TextView::SizeToFit() {
  gfx::Size size = Frame().size;
  // As the document of a scroll view that wraps its lines, the view is as wide as what shows of
  // it, however narrow it was made first.
  if (!horizontallyResizable_ && VisibleHeightInScrollView() > 0 &&
      container_.WidthTracksTextView())
    size.width = std::max(0.0, Superview()->Bounds().Width());
  if (!(size == Frame().size)) {
    // The width is settled before measuring, since the wrapped height depends on it.
    SetFrameSize(size);
    UpdateContainerFromFrame();
  }
  const gfx::Rect used = layout_.UsedRect();
  if (verticallyResizable_) {
    // At least as tall as the visible part, so that the text view fills it. The upper bound is
    // raised to the lower one where needed, because std::clamp requires them in order. Text down
    // to 30.2 with an inset of 5 gives 41, but 100 in a clip view of 100.
    const double least = std::max(minSize_.height, VisibleHeightInScrollView());
    size.height = std::clamp(std::ceil(used.MaxY() + 2 * inset_.height), least,
                             std::max(least, maxSize_.height));
  }
  if (horizontallyResizable_) {
    size.width = std::clamp(std::ceil(used.MaxX() + 2 * inset_.width), minSize_.width,
                            std::max(minSize_.width, maxSize_.width));
  }
  // Nothing is set when the size already fits, so a settled view causes no further resizing.
  if (!(size == Frame().size))
    SetFrameSize(size);
}

void TextView::DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) {
  // Painted from back to front: background, selection, text, caret. The selection's rectangles
  // must come before the text or they would cover it.
  if (drawsBackground_) {
    canvas.SetFillColor(backgroundColor_);
    canvas.FillRect(dirtyRect);
  }
  const bool focused = IsFirstResponder();
  // A selection shows only while the view has the focus and a colour for it is set.
  const bool showSelection =
      focused && selection_.length > 0 && (selected_.background || selected_.foreground);
  if (showSelection && selected_.background) {
    canvas.SetFillColor(*selected_.background);
    for (const gfx::Rect& r : layout_.EnclosingRects(selection_))
      canvas.FillRect(r.Offset(inset_.width, inset_.height));
  }
  // Lent to the layout for this drawing alone and taken back right after, so the storage never
  // sees the selection's text colour.
  if (showSelection && selected_.foreground)
    layout_.AddTemporaryAttributes({selected_.foreground, std::nullopt}, selection_);
  layout_.Draw(canvas, TextContainerOrigin(), dirtyRect, GetSystemColor(SystemColor::kText));
  if (showSelection && selected_.foreground)
    layout_.RemoveTemporaryAttributes(selection_);
  if (focused && selection_.length == 0 && caretOn_ && editable_) {
    const gfx::Rect caret = layout_.CaretRect(selection_.location);
    canvas.SetFillColor(GetSystemColor(SystemColor::kText));
    // The x is rounded down so that the caret, one unit wide, starts on a whole unit and is not
    // smeared over two.
    canvas.FillRect(gfx::Rect(std::floor(caret.X() + inset_.width), caret.Y() + inset_.height, 1,
                              caret.Height()));
  }
}

}  // namespace appkit
