#include "gui/views/key_equivalents.h"

#include <cstring>
#include <memory>
#include <string_view>

#include "gui/binding/association_keys.h"
#include "gui/views/view_base.h"
#include "platform/appkit/application.h"
#include "platform/appkit/control.h"
#include "platform/appkit/event.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/undo_manager.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"

namespace {

constexpr uint64_t kCommandOnly = appkit::kCommandModifier;  // 0x100000
constexpr uint64_t kCommandShift = appkit::kCommandModifier | appkit::kShiftModifier;
constexpr uint64_t kCommandOrOption = appkit::kCommandModifier | appkit::kOptionModifier;

bool IsClass(const appkit::View& view, const char* name) {
  return std::strcmp(view.ClassName(), name) == 0;
}

// Single-line inputs, the multi-line edit and field editors.
bool IsTextControl(const appkit::View& view) {
  return IsClass(view, "LCocoaTextInputImpl") || IsClass(view, "LCocoaTextInputPasswdImpl") ||
         IsClass(view, "LCocoaEditViewImpl") || IsClass(view, "LCocoaTextInputFieldEditor");
}

// Ctrl (the Command flag), with or without Shift, and one of the keys that delete or move by word
// or to the text's ends (or copy: Ctrl+Insert) in a text control.
bool IsCommandMovementKey(const appkit::Event& event) {
  const uint64_t flags = event.ModifierFlags() & appkit::kDeviceIndependentModifierMask;
  if ((flags & ~appkit::kShiftModifier) != kCommandOnly)
    return false;
  switch (event.KeyCode()) {
    case appkit::kKeyDelete:
    case appkit::kKeyForwardDelete:
    case appkit::kKeyLeftArrow:
    case appkit::kKeyRightArrow:
    case appkit::kKeyHome:
    case appkit::kKeyEnd:
    case appkit::kKeyHelp:
      return true;
    default:
      return false;
  }
}

std::string_view EditAction(std::string_view characters) {
  if (characters == "x")
    return appkit::kActionCut;
  if (characters == "c")
    return appkit::kActionCopy;
  if (characters == "v")
    return appkit::kActionPaste;
  if (characters == "a")
    return appkit::kActionSelectAll;
  return {};
}

}  // namespace

bool PerformKeyEquivalentCommon(appkit::View& view, const appkit::Event& event) {
  APPKIT_CHECK_MAIN_THREAD();
  appkit::Window* window = view.GetWindow();
  if (!window || window->FirstResponder() != &view)
    return false;
  const std::string& characters = event.CharactersIgnoringModifiers();
  const uint64_t flags = event.ModifierFlags() & appkit::kDeviceIndependentModifierMask;

  if (flags == kCommandOnly) {
    std::string_view action = EditAction(characters);
    if (!action.empty() && view.RespondsToAction(action))
      return appkit::Application::Shared().SendAction(action, &view, &view);
    if (characters == "z" || characters == "y") {
      if (appkit::UndoManager* undo = view.GetUndoManager())
        (void)(characters == "z" ? undo->Undo() : undo->Redo());
      return true;
    }
  } else if (flags == kCommandShift && characters == "Z") {
    if (appkit::UndoManager* undo = view.GetUndoManager())
      undo->Redo();
    return true;
  }

  // Ctrl with the word and end keys edits the text; the window's and the menus' shortcuts on the
  // same keys (deleting the dictation, going to the start) must not see them.
  if (IsCommandMovementKey(event) && IsTextControl(view)) {
    std::shared_ptr<appkit::View> keep = view.shared_from_this();
    view.KeyDown(event);
    return true;
  }

  if ((flags & kCommandOrOption) == 0) {
    if (event.KeyCode() == appkit::kKeyEscape)
      return false;
    // Return in a single-line field goes on to the window's default button, which commits the
    // edit and acts; without one it reaches the field as a plain key-down and ends the edit.
    const bool isReturn =
        event.KeyCode() == appkit::kKeyReturn || event.KeyCode() == appkit::kKeyKeypadEnter;
    if (isReturn && IsTextControl(view) && !IsClass(view, "LCocoaEditViewImpl"))
      return false;
    // A plain key goes to the focused view as a key-down here and now, not to the menus' key
    // equivalents; handled later, it would land after the keys queued behind it (a Ctrl+A read in
    // the same batch would select the text before an End typed ahead of it moved the caret).
    std::shared_ptr<appkit::View> keep = view.shared_from_this();
    view.KeyDown(event);
    return true;
  }

  // Text fields of every kind (a combo box is one) and text views let the window's key commands
  // work while they have the focus.
  if (IsTextControl(view) || IsClass(view, "LCocoaComboBoxImpl")) {
    LCocoaViewBase* content = ViewBaseOf(window->ContentView());
    return content && content->HandleKeyDown(event);
  }
  return false;
}

bool IsTextEditingKey(const appkit::Event& event) {
  const std::string& characters = event.CharactersIgnoringModifiers();
  const uint64_t flags = event.ModifierFlags() & appkit::kDeviceIndependentModifierMask;
  if (IsCommandMovementKey(event))
    return true;
  if (flags == kCommandShift)
    return characters == "Z" || characters == "z";
  return flags == kCommandOnly &&
         (!EditAction(characters).empty() || characters == "z" || characters == "y");
}

bool IsContextMenuKey(const appkit::Event& event) {
  const uint64_t held =
      event.ModifierFlags() & (appkit::kShiftModifier | appkit::kControlModifier |
                               appkit::kOptionModifier | appkit::kCommandModifier);
  return (event.KeyCode() == appkit::kKeyF10 && held == appkit::kShiftModifier) ||
         (event.KeyCode() == appkit::kKeyContextMenu && held == 0);
}

bool IsTextFirstResponder(const appkit::Window& window) {
  const appkit::Responder* first = window.FirstResponder();
  if (!first || first == &window)
    return false;
  const auto& view = *static_cast<const appkit::View*>(first);
  for (const char* name :
       {"TextField", "FieldEditor", "LCocoaTextInputImpl", "LCocoaTextInputPasswdImpl",
        "LCocoaTextStaticImpl", "LCocoaEditViewImpl", "LCocoaTextInputFieldEditor",
        "LCocoaComboBoxImpl", "LCocoaOutlineViewTextField"}) {
    if (IsClass(view, name))
      return true;
  }
  return false;
}

void LoseEditControlFocus(appkit::View& view) {
  APPKIT_CHECK_MAIN_THREAD();
  appkit::Window* window = view.GetWindow();
  if (!window || window->AssociatedPointer(&kFirstResponderResignKey))
    return;
  appkit::Responder* first = window->FirstResponder();
  if (first && first != window) {
    auto* firstView = static_cast<appkit::View*>(first);
    appkit::Control* control = firstView->AsControl();
    appkit::TextField* field = control ? control->AsTextField() : nullptr;
    if (IsClass(*firstView, "LCocoaEditViewImpl") ||
        IsClass(*firstView, "LCocoaTextInputFieldEditor")) {
      window->MakeFirstResponder(nullptr);
    } else if (field && field->CurrentEditor() && firstView != &view &&
               !view.IsDescendantOf(firstView)) {
      // A single-line field edits in place through the window's field editor while it keeps the
      // focus: the window takes the focus, which ends the edit (its end-of-edit command, the
      // formatter's final text, an up-down field's range); when the field refuses, the edit is
      // ended all the same. A click on the field's own parts (a combo box's arrow) keeps it.
      if (!window->MakeFirstResponder(nullptr))
        (void)field->EndEditing();
    }
  }
  window->SetAssociatedPointer(&kFirstResponderResignKey, window);
  std::weak_ptr<appkit::Window> weak = window->weak_from_this();
  runloop::Main().Post([weak] {
    if (std::shared_ptr<appkit::Window> w = weak.lock())
      w->SetAssociatedPointer(&kFirstResponderResignKey, nullptr);
  });
}
