#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gui/binding/association_keys.h"
#include "gui/views/view_base.h"
#include "platform/graphics/image.h"

// Stand-ins for the control library's choice and value controls (see README.md): sliders, the
// scroll bar and the command-link button. Main thread only.

// A slider with a value between its minimum and maximum; vertical when taller than wide. Its
// value counts from its minimum end (the bottom of a vertical slider).
class LCocoaTrackBarImpl : public LCocoaViewBase {
 public:
  using LCocoaViewBase::LCocoaViewBase;
  const char* ClassName() const override { return "LCocoaTrackBarImpl"; }
  void setRange(double minimum, double maximum);
  void setMinValue(double minimum) { setRange(minimum, std::max(minimum, maximum_)); }
  void setMaxValue(double maximum) { setRange(std::min(minimum_, maximum), maximum); }
  // Kept inside the range.
  void setValue(double value);
  double value() const { return value_; }
  double minValue() const { return minimum_; }
  double maxValue() const { return maximum_; }
  bool isVertical() const { return Frame().Height() > Frame().Width(); }

 private:
  double minimum_ = 0, maximum_ = 100, value_ = 0;
};

// The volume slider: a slider with a signed level and its text, and the icons at its ends.
class LCocoaVolumeSliderImpl : public LCocoaTrackBarImpl {
 public:
  using LCocoaTrackBarImpl::LCocoaTrackBarImpl;
  const char* ClassName() const override { return "LCocoaVolumeSliderImpl"; }
  void initializeControl(std::shared_ptr<const gfx::Image> iconVolMin,
                         std::shared_ptr<const gfx::Image> iconVolMax) {
    iconMin = std::move(iconVolMin);
    iconMax = std::move(iconVolMax);
  }
  std::shared_ptr<const gfx::Image> iconMin, iconMax;
};

class LCocoaScrollBarImpl : public LCocoaTrackBarImpl {
 public:
  using LCocoaTrackBarImpl::LCocoaTrackBarImpl;
  const char* ClassName() const override { return "LCocoaScrollBarImpl"; }
};

// The command-link button: a title and a note.
class LCocoaCommandLinkButton : public LCocoaViewBase {
 public:
  LCocoaCommandLinkButton(const gfx::Rect& frame, int controlId, LMacWindow* window)
      : LCocoaViewBase(frame, window) {
    SetTag(controlId);
  }
  const char* ClassName() const override { return "LCocoaCommandLinkButton"; }
  std::string InspectionText() const override { return title; }
  // The size that shows the title and the note whole, in points.
  gfx::Size preferredSize() const;
  // A click inside, and Return for the default button, send the button's id.
  void MouseUp(const appkit::Event& event) override;
  bool PerformKeyEquivalent(const appkit::Event& event) override;
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;
  std::string title;
  std::string note;
  bool isDefault = false;
};

// The pull-down list (a pop-up button): items with a title and a 64-bit datum, one selected.
class LCocoaPullDownListImpl : public LCocoaViewBase {
 public:
  using LCocoaViewBase::LCocoaViewBase;
  const char* ClassName() const override { return "LCocoaPullDownListImpl"; }
  std::string InspectionText() const override;
  // Appends an item; returns its index. The first item is selected.
  int addItem(const std::string& title, uint64_t data);
  int getItemCount() const { return static_cast<int>(items_.size()); }
  void selectAtIndex(int index);
  int getSelectedItem() const { return selected_; }
  // The index of the first item with the datum, selected; -1 when none.
  int findItemWithData(uint64_t data);
  uint64_t getItemDataAtIndex(int index) const;
  std::string getItemTitleAtIndex(int index) const;
  void removeAllItems() {
    items_.clear();
    selected_ = -1;
  }
  void setID(int id) { SetTag(id); }
  void setSelectionChangeCommand(uint32_t command) { selectionChangeCommand_ = command; }
  uint32_t selectionChangeCommand() const { return selectionChangeCommand_; }
  // The delegate of its menu (LCocoaPullDownListMenuDelegate).
  std::shared_ptr<void> menuDelegate;

 private:
  uint32_t selectionChangeCommand_ = 0xFFFFFFFF;
  struct Item {
    std::string title;
    uint64_t data;
  };
  std::vector<Item> items_;
  int selected_ = -1;
};

// The pull-down list's menu delegate: refreshes the list's window before its menu opens.
class LCocoaPullDownListMenuDelegate {
 public:
  LCocoaPullDownListMenuDelegate(LCocoaPullDownListImpl* list, LMacWindow* window)
      : list_(list), window_(window) {}
  LCocoaPullDownListImpl* pullDownList() const { return list_; }
  LMacWindow* llibWindow() const { return window_; }

 private:
  LCocoaPullDownListImpl* list_;
  LMacWindow* window_;
};

class LCocoaComboBoxImpl;

// The combo box's manager: its items ("-" is a separator), current text and selected item; a
// selection sends the box's command (kCommandKey) to its window.
class LCocoaComboBoxManager {
 public:
  explicit LCocoaComboBoxManager(LCocoaComboBoxImpl* box) : box_(box) {}
  void addItem(const std::string& text) { items.push_back(text); }
  // -1 deselects; an index out of range does nothing.
  void selectItemAtIndex(int index);
  int selectedItem() const { return selected_; }
  const std::string& currentText() const { return text_; }
  void setCurrentText(const std::string& text) { text_ = text; }
  std::vector<std::string> items;

 private:
  LCocoaComboBoxImpl* box_;
  int selected_ = -1;
  std::string text_;
};

// The combo box: an editable text with a list of items, kept by its manager.
class LCocoaComboBoxImpl : public LCocoaViewBase {
 public:
  using LCocoaViewBase::LCocoaViewBase;
  const char* ClassName() const override { return "LCocoaComboBoxImpl"; }
  LCocoaComboBoxManager& manager() { return manager_; }
  void setCurrentText(const std::string& text) { manager_.setCurrentText(text); }
  // The field editor its window made for it (kept alive by the association on this view).
  appkit::View* fieldEditor() const { return fieldEditor_; }
  void setFieldEditor(appkit::View* editor) { fieldEditor_ = editor; }

 private:
  LCocoaComboBoxManager manager_{this};
  appkit::View* fieldEditor_ = nullptr;
};
