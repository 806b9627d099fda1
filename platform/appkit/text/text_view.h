#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/appkit/text/layout_manager.h"
#include "platform/appkit/text/text_container.h"
#include "platform/appkit/text/text_storage.h"
#include "platform/appkit/view.h"
#include "platform/graphics/attributed_string.h"

namespace appkit {

class TextView;

// Pasteboard type of rich text (RTF).
constexpr char kPasteboardTypeRtf[] = "public.rtf";

// What a text view asks its delegate before an edit and tells it afterwards. Not owned.
class TextViewDelegate {
 public:
  virtual ~TextViewDelegate() = default;
  // An edit by the user (typing, a command, cut or paste) is about to replace `range`; false
  // refuses it.
  virtual bool ShouldChangeText(TextView& /*view*/,
                                TextRange16 /*range*/,
                                const std::string& /*replacement*/) {
    return true;
  }
  virtual void DidChangeText(TextView& /*view*/) {}
  // The selection is about to move from `old` to `proposed`; the answer is what it becomes.
  virtual TextRange16 WillChangeSelection(TextView& /*view*/,
                                          TextRange16 /*old*/,
                                          TextRange16 proposed) {
    return proposed;
  }
  virtual void DidChangeSelection(TextView& /*view*/) {}
  // A command of a key binding ("insertNewline:" ...); true when the delegate performed it.
  virtual bool DoCommand(TextView& /*view*/, std::string_view /*command*/) { return false; }
};

// A view that shows and edits attributed text: a text storage laid out by a layout manager into a
// text container (inset from the view's edges). It keeps a selection (an empty one is the
// blinking caret), typing attributes for text typed next, the attributes the selection is drawn
// with, and is rich or plain, editable or not. Keys become commands through the key bindings
// (CommandForKey), offered to the delegate first; typed text, commands, cut, paste and undo go
// through ShouldChangeText and report DidChangeText; the edits register with the view's undo
// manager (an inverse registered while undoing becomes the redo step). One click places the
// caret, two select a word, three a paragraph, dragging extends the selection; the right button
// offers Cut, Copy and Paste. Copy puts plain text and, for rich text, RTF on the pasteboard.
// With resizable directions the view grows with its text (down to its minimum size and up to its
// maximum); a container that tracks the view's width or height follows it. Flipped. Main thread.
class TextView : public View {
 public:
  explicit TextView(const gfx::Rect& frame);
  ~TextView() override;
  const char* ClassName() const override { return "TextView"; }
  bool IsFlipped() const override { return true; }
  std::string InspectionText() const override { return storage_.Text(); }

  TextStorage& Storage() { return storage_; }
  const TextStorage& Storage() const { return storage_; }
  LayoutManager& GetLayoutManager() { return layout_; }
  TextContainer& Container() { return container_; }
  gfx::Size TextContainerInset() const { return inset_; }
  void SetTextContainerInset(gfx::Size inset);
  // The container's top-left corner in the view.
  gfx::Point TextContainerOrigin() const { return gfx::Point{inset_.width, inset_.height}; }

  TextViewDelegate* Delegate() const { return delegate_; }
  void SetDelegate(TextViewDelegate* delegate) { delegate_ = delegate; }

  // --- Text. These change the text as a program does: no delegate, no undo, no report.
  const std::string& String() const { return storage_.Text(); }
  // The whole text, in the typing attributes.
  void SetString(std::string_view utf8);
  void SetAttributedString(gfx::AttributedString text);
  void ReplaceCharacters(TextRange16 range, std::string_view utf8);
  // The font, text colour and alignment of the whole text and of the typing attributes.
  void SetFont(const gfx::Font& font);
  void SetTextColor(const std::optional<gfx::Color>& color);
  void SetAlignment(gfx::TextAlignment alignment);
  const gfx::TextAttributes& TypingAttributes() const { return typing_; }
  gfx::TextAttributes* MutableTypingAttributes() { return &typing_; }
  void SetTypingAttributes(const gfx::TextAttributes& attributes) { typing_ = attributes; }

  // --- State.
  bool IsRichText() const { return rich_; }
  void SetRichText(bool rich) { rich_ = rich; }
  bool IsEditable() const { return editable_; }
  void SetEditable(bool editable) { editable_ = editable; }
  bool IsSelectable() const { return selectable_; }
  void SetSelectable(bool selectable) { selectable_ = selectable; }
  // With automatic link detection the addresses in the text (FindLinks) carry the link attribute,
  // marked again in the paragraphs each change touches, and a click on one opens it.
  bool IsAutomaticLinkDetectionEnabled() const { return autoLinks_; }
  void SetAutomaticLinkDetectionEnabled(bool on);
  bool DrawsBackground() const { return drawsBackground_; }
  void SetDrawsBackground(bool draws);
  const gfx::Color& BackgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(const gfx::Color& color);

  // --- Selection.
  TextRange16 SelectedRange() const { return selection_; }
  // Clipped to the text; the delegate may change it; reports DidChangeSelection.
  void SetSelectedRange(TextRange16 range);
  // The colours the selection is drawn with while the view is first responder: none set hides
  // it.
  const LayoutManager::TemporaryAttributes& SelectedTextAttributes() const { return selected_; }
  void SetSelectedTextAttributes(const LayoutManager::TemporaryAttributes& attributes);
  // The caret shows (blinks on) now.
  bool IsCaretShownForTesting() const { return caretOn_; }

  // --- Editing as the user edits: asks the delegate, registers undo, reports the change.
  // Replaces the selection with text in the typing attributes.
  void InsertText(std::string_view utf8);
  // True when the delegate allows the edit (no delegate: always).
  bool ShouldChangeTextInRange(TextRange16 range, const std::string& replacement);
  void DidChangeText();
  // The command bound to a key-down ("insertNewline:", "moveLeft:" ...), or empty.
  static std::string_view CommandForKey(const Event& event);
  // Offers the command to the delegate, then performs it.
  void DoCommandBySelector(std::string_view command);
  void Cut();
  void Copy();
  void Paste();
  void SelectAll();

  // --- Size.
  bool IsVerticallyResizable() const { return verticallyResizable_; }
  void SetVerticallyResizable(bool on) { verticallyResizable_ = on; }
  bool IsHorizontallyResizable() const { return horizontallyResizable_; }
  void SetHorizontallyResizable(bool on) { horizontallyResizable_ = on; }
  gfx::Size MinSize() const { return minSize_; }
  void SetMinSize(gfx::Size size) { minSize_ = size; }
  gfx::Size MaxSize() const { return maxSize_; }
  void SetMaxSize(gfx::Size size) { maxSize_ = size; }
  // Grows or shrinks the view in its resizable directions to fit the laid-out text; as the
  // document of a scroll view it is at least as tall as the visible area, so that a click
  // anywhere in the scroll view reaches the text.
  void SizeToFit();

  // --- View.
  bool AcceptsFirstResponder() override { return selectable_; }
  bool BecomeFirstResponder() override;
  bool ResignFirstResponder() override;
  void KeyDown(const Event& event) override;
  void MouseDown(const Event& event) override;
  void MouseDragged(const Event& event) override;
  void MouseUp(const Event& /*event*/) override {}
  void RightMouseDown(const Event& event) override;
  bool RespondsToAction(std::string_view action) const override;
  void PerformAction(std::string_view action, Responder* sender) override;
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;
  void ResizeSubviewsWithOldSize(gfx::Size oldSize) override;
  void ResizeWithOldSuperviewSize(gfx::Size oldSuperviewSize) override;
  void ViewDidMoveToWindow() override;
  void ViewDidMoveToSuperview() override;
  bool IsOpaque() const override { return drawsBackground_; }

 protected:
  // Whether the view is its window's first responder.
  bool IsFirstResponder() const;
  // The text changed: lay out again, resize, redraw.
  void TextChanged();

 private:
  // What one undo step of the user's edits takes back: the inserted range and the text it
  // replaced. A run of typing grows one step (see ContinuesTypingRun).
  struct UndoRun {
    TextRange16 inserted;
    gfx::AttributedString replaced;
  };
  enum class EditKind { kOther, kTyped };
  // The one road of the user's edits: asks the delegate unless told not to, registers undo
  // (restoring the old attributed text; typed text joins the run typed just before it),
  // replaces, selects after the new text and reports.
  bool UserReplace(TextRange16 range,
                   const gfx::AttributedString& replacement,
                   bool ask,
                   EditKind kind = EditKind::kOther);
  // Replaces the selection with text in the typing attributes.
  void InsertTextAs(std::string_view utf8, EditKind kind);
  // Whether typed text at `range` continues the last run of typing, so that one undo takes back
  // the run: typed at its end with nothing selected, no other undo step since, less than a pause
  // after the last key, and not the start of a new word after a space or a sign.
  bool ContinuesTypingRun(TextRange16 range, const std::string& typed, const UndoManager& undo);
  void PerformCommand(std::string_view command);
  // The height of the clip view while the view is the document of a scroll view; else 0.
  double VisibleHeightInScrollView();
  // Moves the caret (or the selection's moving end with `extend`).
  void MoveTo(size_t index, bool extend);
  size_t LineStart(size_t index);
  size_t LineEnd(size_t index);
  size_t VerticalNeighbour(size_t index, int direction);
  // The range a click of `clicks` selects around the index (caret, word, paragraph).
  TextRange16 RangeForClick(size_t index, int clicks) const;
  size_t IndexAtEvent(const Event& event);
  void UpdateTypingAttributesFromSelection();
  void UpdateContainerFromFrame();
  void RestartBlink();
  void ScrollCaretToVisible();
  // Marks the addresses in the paragraphs of the range with the link attribute (and clears it
  // elsewhere in them); nothing without automatic link detection.
  void DetectLinks(TextRange16 range);
  // The link of the character under the event, or empty.
  std::string LinkAtEvent(const Event& event);

  TextStorage storage_;
  TextContainer container_;
  LayoutManager layout_;
  gfx::Size inset_;
  TextViewDelegate* delegate_ = nullptr;
  gfx::TextAttributes typing_;
  TextRange16 selection_;
  std::shared_ptr<UndoRun> typingRun_;  // the run of typing the last undo step takes back
  uint64_t typingRunChange_ = 0;        // the undo manager's change count after it grew
  int64_t typingRunLastMs_ = 0;         // when it grew last
  size_t anchor_ = 0;                   // the fixed end of a selection being extended
  size_t caretEnd_ = 0;                 // its moving end
  int dragClicks_ = 1;
  TextRange16 dragOrigin_;
  LayoutManager::TemporaryAttributes selected_;
  bool rich_ = true;
  bool editable_ = true;
  bool selectable_ = true;
  bool autoLinks_ = false;
  bool drawsBackground_ = true;
  gfx::Color backgroundColor_{1, 1, 1, 1};
  bool verticallyResizable_ = true;
  bool horizontallyResizable_ = false;
  gfx::Size minSize_;
  gfx::Size maxSize_{TextContainer::kUnlimited, TextContainer::kUnlimited};
  bool caretOn_ = false;
  uint64_t blinkGeneration_ = 0;
};

}  // namespace appkit
