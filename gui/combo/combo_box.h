#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui/binding/association_keys.h"
#include "gui/combo/combo_box_cell.h"
#include "platform/appkit/combo_box.h"
#include "platform/appkit/notification_center.h"

class LCocoaComboBoxManager;
class LMacWindow;

// On a combo box: the command it sends when it takes the focus (no operation stores one yet, so
// the window is only refreshed).
extern const LAssociationKey kComboBoxFocusKey;

// The toolkit's combo box: an editable text with a drop-down list whose items its manager keeps
// (the manager is its data source and delegate). It reports to its window object: on taking the
// focus the command under kComboBoxFocusKey, on each typed change the control's command
// (kCommandKey, gui/binding/association_keys.h) after hiding the window's bubble tip, and at the
// end of an edit (unless its list is open) the one under kEndEditingKey (gui/byid/command_keys.h).
// Completion is on; the I-beam shows over it while enabled; a prompt shows in light grey while its
// text is empty. Owned by the window's view; main thread only.
class LCocoaComboBoxImpl : public appkit::ComboBox {
 public:
  // initWithRect:llibWindow:; `window` is not owned.
  LCocoaComboBoxImpl(const gfx::Rect& frame, LMacWindow* window);
  ~LCocoaComboBoxImpl() override;
  const char* ClassName() const override { return "LCocoaComboBoxImpl"; }
  LMacWindow* llibWindow() const { return pWindow; }

  void setID(int id) { SetTag(id); }
  // On: a new LCocoaComboBoxNumberFormatter (digits only); off: no formatter.
  void setIsNumeric(bool numeric);
  bool isNumeric() const { return bNumeric; }
  LCocoaComboBoxManager* manager() const { return manager_.get(); }
  void setManager(std::shared_ptr<LCocoaComboBoxManager> manager);
  bool isExtended() const { return isExtended_; }
  void setIsExtended(bool extended) { isExtended_ = extended; }
  // The field editor its window made for it (kept alive by the association on this view).
  appkit::View* fieldEditor() const { return fieldEditor_; }
  void setFieldEditor(appkit::View* editor) { fieldEditor_ = editor; }
  const std::string& prompt() const { return prompt_; }
  void setPrompt(const std::string& prompt);
  const LCocoaComboBoxImplCell& cell() const { return cell_; }

  // While edited: the text replaces the selection and is selected.
  void pasteTextOverSelection(const char* text);
  // Selects the characters first to last (both inclusive) in the editor; a box that is not its
  // window's first responder becomes it for that and gives the focus back afterwards.
  void selectTextFromIndex(int first, int last);

  bool AcceptsFirstResponder() override;
  bool BecomeFirstResponder() override;
  // A press on the arrow gives up the edit focus and posts kComboBoxWillPopUpNotification first.
  void MouseDown(const appkit::Event& event) override;
  void UpdateTrackingAreas() override;
  void MouseEntered(const appkit::Event& event) override;
  void MouseExited(const appkit::Event& event) override;
  void CursorUpdate(const appkit::Event& event) override;
  gfx::Rect TextRect() const override;
  void ListDidChooseRow(int row) override;
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;

 private:
  void textDidChange();
  void textDidEndEditing();

  LMacWindow* pWindow;
  std::shared_ptr<LCocoaComboBoxManager> manager_;
  bool bNumeric = false;
  bool isExtended_ = false;
  appkit::View* fieldEditor_ = nullptr;
  std::string prompt_;
  bool acceptsFirstResponder_ = true;
  LCocoaComboBoxImplCell cell_;
  std::vector<appkit::ObserverId> observers_;
};

// The view as the toolkit's combo box, or null.
LCocoaComboBoxImpl* AsComboBoxImpl(appkit::View* view);
