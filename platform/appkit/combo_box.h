#pragma once

#include <memory>
#include <string>

#include "platform/appkit/text_field.h"
#include "platform/graphics/image.h"

namespace appkit {

class ComboBox;

// Posted with the combo box as object.
constexpr char kComboBoxWillPopUpNotification[] = "NSComboBoxWillPopUpNotification";
constexpr char kComboBoxWillDismissNotification[] = "NSComboBoxWillDismissNotification";
constexpr char kComboBoxSelectionDidChangeNotification[] =
    "NSComboBoxSelectionDidChangeNotification";

// Where a combo box's rows come from.
class ComboBoxDataSource {
 public:
  virtual ~ComboBoxDataSource() = default;
  virtual int NumberOfItemsInComboBox(ComboBox& comboBox) = 0;
  virtual std::string ObjectValueForItemAtIndex(ComboBox& comboBox, int index) = 0;
  // The image the list shows before the row's text (the highlighted form while highlighted);
  // none by default.
  virtual std::shared_ptr<const gfx::Image> ImageForItemAtIndex(ComboBox&,
                                                                int /*index*/,
                                                                bool /*highlighted*/) {
    return nullptr;
  }
  // The text that completes `partial`: by default the first row that starts with it, else none
  // (an empty text).
  virtual std::string CompletedString(ComboBox& comboBox, const std::string& partial);
};

// What a combo box tells about its list, besides the text field's editing.
class ComboBoxDelegate : public TextFieldDelegate {
 public:
  virtual void ComboBoxWillPopUp(ComboBox&) {}
  virtual void ComboBoxWillDismiss(ComboBox&) {}
  virtual void ComboBoxSelectionDidChange(ComboBox&) {}
};

// An editable text field with a list of rows from its data source. A press on the arrow (the
// rightmost 20 points) opens the list below the field (combo_box_list.h); a row chosen there
// becomes the selected row and the field's text. With completion on, a character typed at the end
// of the text completes it to the first row that starts with the text, the added part selected.
// Main thread only.
class ComboBox : public TextField {
 public:
  static constexpr double kArrowWidth = 20;

  explicit ComboBox(const gfx::Rect& frame = gfx::Rect());
  const char* ClassName() const override { return "ComboBox"; }

  bool UsesDataSource() const { return usesDataSource_; }
  void SetUsesDataSource(bool uses) { usesDataSource_ = uses; }
  ComboBoxDataSource* DataSource() const { return dataSource_; }
  void SetDataSource(ComboBoxDataSource* source) { dataSource_ = source; }
  // Also the field's delegate.
  ComboBoxDelegate* ComboDelegate() const { return comboDelegate_; }
  void SetComboDelegate(ComboBoxDelegate* delegate);
  bool Completes() const { return completes_; }
  void SetCompletes(bool completes) { completes_ = completes; }

  // Asks the data source again (a selection past the new end is dropped).
  void ReloadData();
  int NumberOfItems();
  std::string ItemObjectValueAtIndex(int index);
  // -1 when no row is selected.
  int IndexOfSelectedItem() const { return selected_; }
  // An index out of range selects nothing. A change of the selection is announced
  // (NoteSelectionDidChange); the text stays.
  void SelectItemAtIndex(int index);
  void DeselectItemAtIndex(int index);
  // Sets the selected row without announcing it (an index out of range selects nothing).
  void SetSelectedIndex(int index);
  // Tells the delegate that the selection changed and posts
  // kComboBoxSelectionDidChangeNotification.
  void NoteSelectionDidChange();
  bool IsPopUpOpen() const { return open_; }

  // Opens the list; a chosen row goes to ListDidChooseRow while the list is still open.
  void PopUp();
  // A row chosen in the list: by default it becomes the text and the selection, announced once.
  virtual void ListDidChooseRow(int row);
  // The arrow opens the list; elsewhere the press goes to the text.
  void MouseDown(const Event& event) override;
  // Typing, then completion of a character typed at the end.
  void KeyDown(const Event& event) override;
  gfx::Rect TextRect() const override;
  // The field (white even without a background of its own), its text and the arrow.
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;

 private:
  // Completes the editor's text after a key that changed `before` (with `beforeSelection`).
  void Complete(FieldEditor& editor, const std::string& before, gfx::TextRange beforeSelection);

  ComboBoxDataSource* dataSource_ = nullptr;
  ComboBoxDelegate* comboDelegate_ = nullptr;
  bool usesDataSource_ = false;
  bool completes_ = false;
  bool open_ = false;
  int selected_ = -1;
};

}  // namespace appkit
