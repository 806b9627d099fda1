#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gui/binding/association_keys.h"
#include "gui/views/view_base.h"
#include "platform/graphics/image.h"

// Stand-in for the control library's combo box (see README.md). Main thread only.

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
