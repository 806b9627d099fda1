#pragma once

#include <memory>

#include "gui/binding/association_keys.h"
#include "platform/appkit/text/field_editor.h"
#include "platform/graphics/color.h"

namespace appkit {
class UndoManager;
}
class LMacWindow;

// The keys under which a window stores the command ids (SetCommandId) that the text inputs'
// field editor sends: on gaining the focus (from the input) and on a click (from the clicked text
// field). A blocked paste sends the input's paste command (kPasteCommandKey).
extern const LAssociationKey kFieldEditorFocusCommandKey;
extern const LAssociationKey kFieldEditorClickCommandKey;

// The field editor of the program's text inputs: the window's default field editor with its own
// undo manager, keyed commands to the owning window for focus, clicks and blocked pastes, a paste
// guard, and the input's prompt drawn while the text is empty. Owned by its client view (the
// window manager gives it out); the parent view and window are not owned. Main thread only.
class LCocoaTextInputFieldEditor : public appkit::FieldEditor {
 public:
  LCocoaTextInputFieldEditor(appkit::View* parentView, LMacWindow* llibWindow);
  ~LCocoaTextInputFieldEditor() override;
  const char* ClassName() const override { return "LCocoaTextInputFieldEditor"; }

  bool readFromPasteboardDisabled() const { return readFromPasteboardDisabled_; }
  void setReadFromPasteboardDisabled(bool disabled) { readFromPasteboardDisabled_ = disabled; }

  // With the guard set: sends the blocked-paste command and reads nothing.
  void Paste() override;
  // The field took the focus: the focus command goes to the window.
  void EditingDidStart() override;
  // The field gives the focus up: the selection is cleared first.
  void EditingWillStop() override;
  void MouseDown(const appkit::Event& event) override;
  bool PerformKeyEquivalent(const appkit::Event& event) override;
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;

  appkit::View* parentView() const { return parentView_; }
  LMacWindow* pWindow() const { return pWindow_; }
  // The selected text's colours: the text colour on the selection background.
  gfx::Color selectionTextColour;
  gfx::Color selectionBackgroundColour;

 private:
  appkit::View* parentView_;
  LMacWindow* pWindow_;
  std::shared_ptr<appkit::UndoManager> undoMgr_;
  bool readFromPasteboardDisabled_ = false;
};

// Makes the window managers give text inputs this field editor (LFieldEditorMaker); called once
// at start-up.
void InstallTextInputFieldEditorMaker();
