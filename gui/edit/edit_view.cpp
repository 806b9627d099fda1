/*
 * Runs a text view as an edit control that reports to its owner through commands. The view is its
 * own delegate: a proposed edit passes the input filter, and an accepted one comes back as a
 * change report that sends the change command. Command ids are looked up on the view and then on
 * its enclosing scroll view. The selection is saved when the focus goes and restored when it
 * returns, and stays guarded until a mouse press or key release has been handled. Commands can run
 * code that drops the view, so some handlers hold a reference to it meanwhile.
 */
#include "gui/edit/edit_view.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/files/file_read.h"
#include "core/text/utf.h"
#include "gui/binding/association_keys.h"
#include "gui/byid/command_keys.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/text_editing/text_input_field_editor.h"
#include "gui/views/key_equivalents.h"
#include "platform/appkit/application.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/text/rtf.h"
#include "platform/appkit/tracking_area.h"
#include "platform/appkit/undo_manager.h"
#include "platform/appkit/window.h"
#include "platform/graphics/canvas.h"
#include "platform/runloop/run_loop.h"

// SendCommandFor looks commands up by the address of these objects, not by their text.
const LAssociationKey kEditFocusLostKey{"edit focus-lost command"};
const LAssociationKey kEditDoubleClickKey{"edit double-click command"};

namespace {

using appkit::TextRange16;

// The commands that would insert a line or tab break, which a single-line view swallows.
constexpr std::string_view kSingleLineSwallowed[] = {"insertNewline:",
                                                     "insertLineBreak:",
                                                     "insertContainerBreak:",
                                                     "insertTab:",
                                                     "insertNewlineIgnoringFieldEditor:",
                                                     "insertTabIgnoringFieldEditor:"};

// Tracking options of the view: entered and exited, cursor updates, always active.
constexpr uint32_t kEditTrackingOptions = appkit::kTrackingMouseEnteredAndExited |
                                          appkit::kTrackingCursorUpdate |
                                          appkit::kTrackingActiveAlways;
// Pins the sum of the three options, so a change to one of the constants stops the build.
static_assert(kEditTrackingOptions == 133);

constexpr gfx::Color kLightGray{2.0 / 3, 2.0 / 3, 2.0 / 3, 1};

}  // namespace

// `formatting_` is built from `undo_.get()`, so `undo_` has to be declared before it in the class.
// The typing attributes must already carry a font here, as its size is read.
LCocoaEditViewImpl::LCocoaEditViewImpl(const gfx::Rect& frame,
                                       LMacWindow* window,
                                       const LEditFlags& flags)
    : appkit::TextView(frame),
      window_(window),
      singleLine_(flags.singleLine),
      undo_(std::make_shared<appkit::UndoManager>()),
      formatting_(&Storage(),
                  MutableTypingAttributes(),
                  undo_.get(),
                  gfx::Font::LabelFont(TypingAttributes().font->PointSize()),
                  [this] { textDidChange(); }) {
  SetDelegate(this);
  SetDrawsBackground(true);
  // The same font that `formatting_` received for runs without one, so both agree on the default.
  SetFont(gfx::Font::LabelFont(TypingAttributes().font->PointSize()));
  // The filter accepts lengths below the maximum, so a single line holds at most 32766 units.
  rules_.maximumLength = singleLine_ ? 32767 : UINT32_MAX;
  // A single-line view overrides both flags: no vertical scrolling, and horizontal scrolling in
  // any case.
  setVerticalScroll(flags.vertScroll && !singleLine_);
  setHorizontalScroll(flags.horzScroll || singleLine_);
  // Has to follow setVerticalScroll above, which turned vertical resizing off for a single line;
  // this block turns it on again.
  if (singleLine_) {
    SetAutoresizingMask(appkit::kViewWidthSizable);
    SetMaxSize(gfx::Size{FLT_MAX, FLT_MAX});
    Container().SetWidthTracksTextView(false);
    SetVerticallyResizable(true);
  } else if (flags.resizable) {
    SetAutoresizingMask(appkit::kViewWidthSizable | appkit::kViewHeightSizable);
  }
  SetRichText(flags.richText);
  SetAutomaticLinkDetectionEnabled(flags.richText && flags.autoLinks);
  // Any other number leaves the alignment as it is.
  if (flags.textAlignment == 0)
    SetAlignment(gfx::TextAlignment::kLeft);
  else if (flags.textAlignment == 1)
    SetAlignment(gfx::TextAlignment::kCenter);
  else if (flags.textAlignment == 2)
    SetAlignment(gfx::TextAlignment::kRight);
  rules_.uppercase = flags.uppercase;
  rules_.lowercase = flags.lowercase;
  rules_.digitsOnly = flags.digitsOnly;
  setReadonly(flags.readOnly);
  // The view gets the manager that `formatting_` registers with, so both share one undo history.
  SetUndoManager(undo_);
  SetSelectedTextAttributes(
      {std::nullopt, appkit::GetSystemColor(appkit::SystemColor::kSelectedTextBackground)});
}

LCocoaEditViewImpl::~LCocoaEditViewImpl() {
  // The base class is destroyed after this part of the object, and must not call back into a
  // delegate that is already gone.
  SetDelegate(nullptr);
}

// --- Text.

void LCocoaEditViewImpl::ReplaceAll(gfx::AttributedString text) {
  // The report is made here by hand. For a plain-text view without the focus it sends no command,
  // see textDidChange.
  SetAttributedString(std::move(text));
  textDidChange();
}

void LCocoaEditViewImpl::setText(const char* utf8) {
  // Null counts as an empty text.
  std::string text = utf8 ? utf8 : "";
  if (singleLine_)
    text = FlattenToOneLine(std::move(text));
  ReplaceAll(gfx::AttributedString(std::move(text), TypingAttributes()));
}

void LCocoaEditViewImpl::setRTFText(const char* data, uint64_t length) {
  gfx::AttributedString text;
  // Data that cannot be read as RTF leaves the present text in place. The typing font is passed
  // along for the reader to use.
  if (!data || !appkit::ReadRtf(std::string_view(data, length), *TypingAttributes().font, &text))
    return;
  ReplaceAll(std::move(text));
}

void LCocoaEditViewImpl::setTextFromFile(const char* path) {
  LLongString text;
  if (!path || !ReadTextFile(path, text))
    return;
  // The data pointer may be null for an empty file, and a std::string must not be built from null.
  ReplaceAll(gfx::AttributedString(std::string(text.data ? text.data : "", text.length),
                                   TypingAttributes()));
}

void LCocoaEditViewImpl::setRTFTextFromFile(const char* path) {
  LLongString data;
  if (!path || !ReadWholeFile(path, data))
    return;
  setRTFText(data.data ? data.data : "", data.length);
}

void LCocoaEditViewImpl::getText(char* buffer) const {
  // The caller's buffer must hold at least 260 bytes.
  getText(buffer, 260);
}

void LCocoaEditViewImpl::getText(char* buffer, uint64_t size) const {
  if (buffer && size > 0)
    (void)CopyUtf8Truncated(buffer, String().c_str(), size);
}

void LCocoaEditViewImpl::getTextLong(LStringLongTemplate<char>* out) const {
  if (out)
    out->AssignCString(String().c_str());
}

void LCocoaEditViewImpl::getRTFTextLong(LStringLongTemplate<char>* out) const {
  if (!out)
    return;
  const std::string rtf = appkit::WriteRtf(Storage().AttributedString(), *TypingAttributes().font);
  // Grows only when text and terminator do not fit, and then by the old capacity on top: 300 bytes
  // into a capacity of 260 reserves 301 + 260 = 561. If that fails, nothing is copied.
  if (out->capacity < rtf.size() + 1 &&
      !out->Reserve(std::max<uint64_t>(rtf.size() + 1 + out->capacity, 260)))
    return;
  // Copies the terminator too, which `length` leaves out.
  std::memcpy(out->data, rtf.c_str(), rtf.size() + 1);
  out->length = rtf.size();
}

void LCocoaEditViewImpl::setInt(int value) {
  setText(std::to_string(value).c_str());
}

int LCocoaEditViewImpl::getInt() const {
  errno = 0;
  // Reads a leading number and ignores what follows, so "12ab" gives 12 and a text without a
  // number gives 0. Values beyond int end at its limits.
  const long long value = std::strtoll(String().c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

void LCocoaEditViewImpl::setPrompt(std::optional<std::string> prompt) {
  // DrawRect shows the prompt while the text is empty; nullopt takes it away.
  prompt_ = std::move(prompt);
  SetNeedsDisplay(true);
}

void LCocoaEditViewImpl::textDidChange() {
  // A command handler may set the text again, which would come back here without end.
  if (handlingTextChange_)
    return;
  // Plain text is reported only while the view has the focus, so text set by the program elsewhere
  // stays silent. Rich text is reported either way.
  if (!IsRichText() && !IsFirstResponder())
    return;
  handlingTextChange_ = true;
  textChanged_ = true;
  // The command may release the last other reference, and `handlingTextChange_` is still written
  // afterwards.
  std::shared_ptr<appkit::View> keep = shared_from_this();
  // When no command was delivered, the scroll view's tag serves as the command id.
  if (!SendCommandFor(&kCommandKey)) {
    if (appkit::View* scroll = EnclosingScrollView())
      SendCommand(*this, static_cast<uint32_t>(scroll->Tag()), 0, window_);
  }
  handlingTextChange_ = false;
}

// --- Lines and selection.

uint64_t LCocoaEditViewImpl::getNumberOfLinesBasedOnLineBreaks() const {
  return NumberOfLinesBasedOnLineBreaks(Storage());
}

uint64_t LCocoaEditViewImpl::getNumberOfLinesWrappedText() {
  // Counts lines as laid out, so a wrapped paragraph counts more than once and the result depends
  // on the width.
  return GetLayoutManager().NumberOfLineFragments();
}

uint64_t LCocoaEditViewImpl::getCharIndexOfLine(uint64_t line) const {
  return CharIndexOfLine(Storage(), line);
}

uint64_t LCocoaEditViewImpl::getLineLength(uint64_t index) const {
  return LineLength(Storage(), index);
}

uint64_t LCocoaEditViewImpl::getLineFromCharIndex(uint64_t index) const {
  return LineFromCharIndex(Storage(), index);
}

TextRange16 LCocoaEditViewImpl::getSelectionRange() const {
  // For callers outside; the methods here work with SelectedRange, which keeps an empty selection
  // empty.
  return ReportedSelectionRange(SelectedRange(), Storage().Length());
}

// --- Layout.

appkit::View* LCocoaEditViewImpl::EnclosingScrollView() const {
  // The expected nesting is scroll view, clip view, this view. Callers cast the result to
  // ScrollView, so the class name check must stay in front of it.
  appkit::View* clip = Superview();
  if (!clip || std::strcmp(clip->ClassName(), "ClipView") != 0)
    return nullptr;
  return clip->Superview();
}

void LCocoaEditViewImpl::setVerticalScroll(bool on) {
  if (appkit::View* scroll = EnclosingScrollView())
    static_cast<appkit::ScrollView*>(scroll)->SetHasVerticalScroller(on);
  // An unlimited height lets lines run on below the visible part; without scrolling the container
  // follows the height of the view.
  if (on) {
    Container().SetContainerSize(
        gfx::Size{Container().ContainerSize().width, appkit::TextContainer::kUnlimited});
  }
  Container().SetHeightTracksTextView(!on);
  SetVerticallyResizable(on);
  // The old layout has to go before SizeToFit measures the text.
  GetLayoutManager().Invalidate();
  SizeToFit();
}

void LCocoaEditViewImpl::setHorizontalScroll(bool on) {
  if (appkit::View* scroll = EnclosingScrollView())
    static_cast<appkit::ScrollView*>(scroll)->SetHasHorizontalScroller(on);
  // With an unlimited width, long lines run on and do not wrap.
  if (on) {
    Container().SetContainerSize(
        gfx::Size{appkit::TextContainer::kUnlimited, Container().ContainerSize().height});
  }
  SetHorizontallyResizable(on);
  GetLayoutManager().Invalidate();
  SizeToFit();
}

void LCocoaEditViewImpl::setLeftMargin(double left, double right) {
  const gfx::Size inset = TextContainerInset();
  SetTextContainerInset(gfx::Size{inset.width + left, inset.height});
  // With a container width of 100, margins of 5 and 7 raise the inset by 5 and leave a width of
  // 88. The max keeps large margins from making it negative.
  const gfx::Size size = Container().ContainerSize();
  Container().SetContainerSize(gfx::Size{std::max(0.0, size.width - left - right), size.height});
  GetLayoutManager().Invalidate();
  SetNeedsDisplay(true);
}

// --- Formatting.

void LCocoaEditViewImpl::showSelection(bool show, bool focus) {
  using appkit::GetSystemColor;
  using appkit::SystemColor;
  if (!show) {
    // The selection stays in place and is merely drawn with a transparent background.
    SetSelectedTextAttributes({std::nullopt, gfx::Color{0, 0, 0, 0}});
    return;
  }
  SetSelectedTextAttributes(
      {GetSystemColor(SystemColor::kSelectedText),
       focus ? GetSystemColor(SystemColor::kSelectedTextBackground) : kLightGray});
}

bool LCocoaEditViewImpl::isSelectionSameCharProperties() const {
  return formatting_.isSelectionSameCharProperties(SelectedRange());
}

// --- Delegate.

bool LCocoaEditViewImpl::ShouldChangeText(appkit::TextView& /*view*/,
                                          TextRange16 range,
                                          const std::string& replacement) {
  // A disabled view refuses every proposed edit, whatever the filter would say.
  if (!enabled_)
    return false;
  const LEditInputDecision decision =
      FilterEditInput(rules_, Storage().Length(), range.length, replacement);
  switch (decision.kind) {
    case LEditInputDecision::Kind::kAccept:
      return true;
    case LEditInputDecision::Kind::kRefuseLimit:
      // Tells the owner that the limit was reached; the text stays as it was.
      SendCommandFor(&kControlCommandKey1);
      return false;
    case LEditInputDecision::Kind::kReplace:
      // Written in place of the proposal, which is refused so that it does not go in twice.
      Storage().ReplaceCharacters(range, decision.filtered, TypingAttributes());
      // Puts the caret behind what was really written: "a1b2" filtered to "12" at 3 leaves it at
      // 5, not 7.
      SetSelectedRange(TextRange16{range.location + appkit::Utf16Length(decision.filtered), 0});
      return false;
  }
  return false;
}

void LCocoaEditViewImpl::DidChangeText(appkit::TextView& /*view*/) {
  textDidChange();
}

TextRange16 LCocoaEditViewImpl::WillChangeSelection(appkit::TextView& /*view*/,
                                                    TextRange16 old,
                                                    TextRange16 proposed) {
  // Without a saved selection from an earlier loss of focus, each change goes through.
  if (!savedSelectionValid_)
    return proposed;
  const TextRange16 saved = savedSelection_;
  // Keeps the restored selection when the click that brings the focus back lands in it. With {2,
  // 4} saved and current, a proposal at 4 or 6 leaves it alone and one at 7 moves it.
  if (saved.length > 0 && saved == old && proposed.location >= old.location &&
      proposed.location <= old.End())
    return old;
  if (saved.length == 0 && saved.location == proposed.location && proposed.length == 0)
    return old;
  return proposed;
}

void LCocoaEditViewImpl::DidChangeSelection(appkit::TextView& /*view*/) {
  SendCommandFor(&kControlCommandKey2);
}

bool LCocoaEditViewImpl::DoCommand(appkit::TextView& /*view*/, std::string_view command) {
  // A view with several lines leaves all commands to the text view.
  if (!singleLine_)
    return false;
  // True marks the command as handled, so the break is not inserted.
  return std::find(std::begin(kSingleLineSwallowed), std::end(kSingleLineSwallowed), command) !=
         std::end(kSingleLineSwallowed);
}

bool LCocoaEditViewImpl::SendCommandFor(const void* key) {
  // An id on the view itself wins over one on the scroll view. The result tells callers whether to
  // fall back on something else, as textDidChange and RightMouseDown do.
  uint32_t command = GetCommandId(*this, key);
  if (command == kNoCommand)
    if (appkit::View* scroll = EnclosingScrollView())
      command = GetCommandId(*scroll, key);
  return SendCommand(*this, command, 0, window_);
}

// --- State and events.

void LCocoaEditViewImpl::SetEnabled(bool enabled) {
  if (enabled == enabled_)
    return;
  // The flag also gates edits, mouse presses and the cursor shape, so the colour and focus ring
  // below are just its visible side.
  enabled_ = enabled;
  SetTextColor(appkit::GetSystemColor(enabled ? appkit::SystemColor::kText
                                              : appkit::SystemColor::kDisabledControlText));
  SetFocusRingType(enabled ? appkit::FocusRingType::kExterior : appkit::FocusRingType::kNone);
  SetNeedsDisplay(true);
}

bool LCocoaEditViewImpl::BecomeFirstResponder() {
  // The text may have become shorter without the focus. A saved {3, 4} has its last unit at 6: it
  // is restored in a text of 10 units and dropped in one of 5.
  if (savedSelectionValid_) {
    const TextRange16 saved = savedSelection_;
    // Computed without sign: an empty selection at 0 wraps round and is dropped.
    if (saved.location + saved.length - 1 < Storage().Length())
      SetSelectedRange(saved);
    else
      savedSelectionValid_ = false;
  }
  SendCommandFor(&kFieldEditorFocusCommandKey);
  return appkit::TextView::BecomeFirstResponder();
}

bool LCocoaEditViewImpl::ResignFirstResponder() {
  // Saved before the command goes out, since its handler may change the selection.
  savedSelection_ = SelectedRange();
  savedSelectionValid_ = true;
  SendCommandFor(&kEditFocusLostKey);
  return appkit::TextView::ResignFirstResponder();
}

void LCocoaEditViewImpl::MouseDown(const appkit::Event& event) {
  if (!enabled_)
    return;
  // Each press starts afresh; only a second click sets the flag again further down.
  doubleClick_ = false;
  std::shared_ptr<appkit::View> keep = shared_from_this();
  appkit::TextView::MouseDown(event);
  // Comes after the base class has handled the press, because WillChangeSelection needs the saved
  // range while the selection is being set.
  DropSavedSelection();
  if (event.ClickCount() == 1) {
    // The click command waits for the double-click interval. If a second click comes in that time,
    // `doubleClick_` is set and the waiting task sends nothing. The weak pointer lets the view go
    // away meanwhile.
    std::weak_ptr<appkit::View> weak = weak_from_this();
    runloop::Main().PostDelayed(appkit::Application::Shared().DoubleClickIntervalMs(), [weak] {
      std::shared_ptr<appkit::View> view = weak.lock();
      auto* self = static_cast<LCocoaEditViewImpl*>(view.get());
      if (!self || !self->GetWindow() || self->doubleClick_)
        return;
      // The focus may have moved during the wait, so it is taken back before the command goes out.
      if (!self->IsFirstResponder())
        self->GetWindow()->MakeFirstResponder(self);
      self->SendCommandFor(&kFieldEditorClickCommandKey);
    });
  } else if (event.ClickCount() == 2) {
    doubleClick_ = true;
    SendCommandFor(&kEditDoubleClickKey);
  }
}

void LCocoaEditViewImpl::RightMouseDown(const appkit::Event& event) {
  if (!enabled_)
    return;
  std::shared_ptr<appkit::View> keep = shared_from_this();
  // A delivered command replaces the text view's own handling of the right button.
  if (!SendCommandFor(&kSecondaryClickKey))
    appkit::TextView::RightMouseDown(event);
  DropSavedSelection();
}

void LCocoaEditViewImpl::KeyUp(const appkit::Event& event) {
  // From here on the selection moves freely again, as WillChangeSelection no longer holds it.
  DropSavedSelection();
  appkit::TextView::KeyUp(event);
}

bool LCocoaEditViewImpl::PerformKeyEquivalent(const appkit::Event& event) {
  // The shared key equivalents come first; the text view sees the event only if they do not take
  // it.
  return PerformKeyEquivalentCommon(*this, event) || appkit::TextView::PerformKeyEquivalent(event);
}

void LCocoaEditViewImpl::UpdateTrackingAreas() {
  // Clears all areas before adding one with the present bounds, so repeated updates do not pile
  // them up.
  while (!TrackingAreas().empty())
    RemoveTrackingArea(TrackingAreas().back().get());
  AddTrackingArea(std::make_shared<appkit::TrackingArea>(Bounds(), kEditTrackingOptions, this));
}

void LCocoaEditViewImpl::CursorUpdate(const appkit::Event& /*event*/) {
  if (enabled_)
    appkit::Cursor::IBeam()->Set();
}

void LCocoaEditViewImpl::MouseExited(const appkit::Event& event) {
  // Only the cursor depends on the enabled state; the base class gets the event in both cases.
  if (enabled_)
    appkit::Cursor::Arrow()->Set();
  appkit::TextView::MouseExited(event);
}

void LCocoaEditViewImpl::DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) {
  if (VisibleRect().IsEmpty())
    return;
  appkit::TextView::DrawRect(canvas, dirtyRect);
  const gfx::Point origin = TextContainerOrigin();
  if (Storage().Length() == 0 && prompt_) {
    // Uses the typing font and the container's line padding, so the prompt starts at the same left
    // edge as typed text.
    const gfx::TextLayout prompt(*prompt_, *TypingAttributes().font);
    canvas.DrawText(prompt, gfx::Point{origin.x + Container().LineFragmentPadding(), dirtyRect.Y()},
                    kLightGray);
  }
  const TextRange16 selection = SelectedRange();
  if (IsFirstResponder() || selection.length == 0)
    return;
  // Without the focus the selection is drawn as if focused.
  appkit::LayoutManager& layout = GetLayoutManager();
  // Temporary attributes colour the selected text for this drawing only and leave the storage
  // alone, so they must be removed again at the end.
  layout.AddTemporaryAttributes(
      {appkit::GetSystemColor(appkit::SystemColor::kSelectedText), std::nullopt}, selection);
  // The fill covers the text the base class has drawn, so each rectangle is filled first and its
  // text drawn again, clipped to it.
  for (const gfx::Rect& r : layout.EnclosingRects(selection)) {
    const gfx::Rect rect = r.Offset(origin.x, origin.y);
    canvas.Save();
    canvas.ClipToRect(rect);
    canvas.SetFillColor(appkit::GetSystemColor(appkit::SystemColor::kSelectedTextBackground));
    canvas.FillRect(rect);
    layout.Draw(canvas, origin, rect, appkit::GetSystemColor(appkit::SystemColor::kText));
    canvas.Restore();
  }
  layout.RemoveTemporaryAttributes(selection);
}
