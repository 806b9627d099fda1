#pragma once

#include <string>

#include "platform/appkit/text_field.h"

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
};

// What a combo box tells about its list, besides the text field's editing.
class ComboBoxDelegate : public TextFieldDelegate {
 public:
  virtual void ComboBoxWillPopUp(ComboBox&) {}
  virtual void ComboBoxWillDismiss(ComboBox&) {}
  virtual void ComboBoxSelectionDidChange(ComboBox&) {}
};

// An editable text field with a list of rows from its data source. A press on the arrow (the
// rightmost 20 points) opens the list below the field; a row chosen there becomes the selected
// row and the field's text. Main thread only.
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
  // From code: no notification. An index out of range selects nothing.
  void SelectItemAtIndex(int index);
  void DeselectItemAtIndex(int index);
  bool IsPopUpOpen() const { return open_; }

  // Opens the list; a chosen row is selected, becomes the text and is announced.
  void PopUp();
  // The arrow opens the list; elsewhere the press goes to the text.
  void MouseDown(const Event& event) override;
  gfx::Rect TextRect() const override;
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;

 private:
  ComboBoxDataSource* dataSource_ = nullptr;
  ComboBoxDelegate* comboDelegate_ = nullptr;
  bool usesDataSource_ = false;
  bool completes_ = false;
  bool open_ = false;
  int selected_ = -1;
};

}  // namespace appkit
