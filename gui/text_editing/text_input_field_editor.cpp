/*
 * Adds the toolkit's behaviour to the platform's field editor. Once the maker is installed, it
 * builds an editor for a client view and sets the paste guard before handing it out. Pasting,
 * clicks, key equivalents and drawing still use the base class, except when a paste is blocked or
 * a key equivalent has already been handled. Commands are sent by key together with the parent
 * view or the clicked field, so the editor holds no command ids itself.
 */
#include "gui/text_editing/text_input_field_editor.h"

#include <cmath>

#include "gui/commands/command_delivery.h"
#include "gui/controls/text_input.h"
#include "gui/fonts/character_unit.h"
#include "gui/views/key_equivalents.h"
#include "gui/window/toolkit_services.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/undo_manager.h"
#include "platform/appkit/window.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/text_layout.h"

const LAssociationKey kFieldEditorFocusCommandKey{"field editor focus command"};
const LAssociationKey kFieldEditorClickCommandKey{"field editor click command"};

namespace {

// Gives text inputs the toolkit's field editor.
class TextInputFieldEditorMaker : public LFieldEditorMaker {
 public:
  std::shared_ptr<appkit::FieldEditor> MakeFieldEditor(appkit::View& client,
                                                       LMacWindow* window,
                                                       bool readFromPasteboardDisabled) override {
    // The editor keeps both pointers without owning them and uses them on later events, so the
    // client and the window must outlive that use.
    auto editor = std::make_shared<LCocoaTextInputFieldEditor>(&client, window);
    editor->setReadFromPasteboardDisabled(readFromPasteboardDisabled);
    return editor;
  }
};

// The prompt starts this many points from the editor's left edge.
constexpr double kPromptIndentPoints = 7;

}  // namespace

LCocoaTextInputFieldEditor::LCocoaTextInputFieldEditor(appkit::View* parentView,
                                                       LMacWindow* llibWindow)
    : selectionTextColour(appkit::GetSystemColor(appkit::SystemColor::kText)),
      selectionBackgroundColour(
          appkit::GetSystemColor(appkit::SystemColor::kSelectedTextBackground)),
      parentView_(parentView),
      pWindow_(llibWindow),
      undoMgr_(std::make_shared<appkit::UndoManager>()) {
  // Without a parent the frame stays as the base class made it, and no focus or paste command is
  // sent.
  if (parentView)
    SetFrame(parentView->Frame());
  SetUndoManager(undoMgr_);
}

LCocoaTextInputFieldEditor::~LCocoaTextInputFieldEditor() = default;

void LCocoaTextInputFieldEditor::Paste() {
  // Returns even when there is no parent to send from, so a guarded paste never gets to the base
  // class, which does the reading.
  if (readFromPasteboardDisabled_) {
    if (parentView_)
      (void)SendCommandWithKey(*parentView_, &kPasteCommandKey, pWindow_);
    return;
  }
  appkit::FieldEditor::Paste();
}

void LCocoaTextInputFieldEditor::EditingDidStart() {
  if (parentView_)
    (void)SendCommandWithKey(*parentView_, &kFieldEditorFocusCommandKey, pWindow_);
}

void LCocoaTextInputFieldEditor::EditingWillStop() {
  SetSelectedRange(gfx::TextRange{0, 0});
}

void LCocoaTextInputFieldEditor::MouseDown(const appkit::Event& event) {
  // The field the editor works in stands for it as first responder.
  if (appkit::TextField* owner = Client()) {
    appkit::Window* window = GetWindow();
    // A field that already has the focus is not asked to take it again. The click command goes out
    // either way, and the base class handles the click after any change of focus.
    if (window && window->FirstResponder() != owner)
      window->MakeFirstResponder(owner);
    (void)SendCommandWithKey(*owner, &kFieldEditorClickCommandKey, pWindow_);
  }
  appkit::FieldEditor::MouseDown(event);
}

bool LCocoaTextInputFieldEditor::PerformKeyEquivalent(const appkit::Event& event) {
  // The toolkit's shared key equivalents come first; a key they take does not reach the base
  // class.
  if (PerformKeyEquivalentCommon(*this, event))
    return true;
  return appkit::FieldEditor::PerformKeyEquivalent(event);
}

void LCocoaTextInputFieldEditor::DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) {
  appkit::FieldEditor::DrawRect(canvas, dirtyRect);
  LCocoaTextInputImpl* input = AsPlainTextInput(Client());
  if (!input || !Text().empty() || input->prompt().empty())
    return;
  const gfx::Font font = input->EffectiveFont();
  const gfx::Rect bounds = Bounds();
  // Centres by the scaled point size, not by the measured layout: a height of 22 and a 13 point
  // font at scale 1 give 4.5, rounded to 5.
  const double top = std::round((bounds.Height() - font.PointSize() * GetFontScaleFactor()) * 0.5);
  gfx::TextLayout layout(input->prompt(), font);
  canvas.DrawText(layout, gfx::Point{bounds.X() + kPromptIndentPoints, bounds.Y() + top},
                  appkit::GetSystemColor(appkit::SystemColor::kLightGray));
}

void InstallTextInputFieldEditorMaker() {
  // Static, so the installed pointer stays valid after the call, and a second call installs the
  // same object.
  static TextInputFieldEditorMaker maker;
  LFieldEditorMaker::Install(&maker);
}
