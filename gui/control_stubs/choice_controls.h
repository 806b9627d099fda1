#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui/binding/association_keys.h"
#include "gui/views/view_base.h"

// Stand-ins for the control library's choice and value controls (see README.md): the edit field
// with arrows, the tab view, sliders, the scroll bar and the command-link button. Main thread only.

// An edit field with up-down arrows: its text part (id + 1) is a subview.
class LCocoaInputUpDownImpl : public LCocoaViewBase {
 public:
  LCocoaInputUpDownImpl(const gfx::Rect& frame, LMacWindow* window);
  const char* ClassName() const override { return "LCocoaInputUpDownImpl"; }
  // Sets its own id and its text part's (id + 1).
  void setID(int id);
  void setReadOnly(bool on) { readOnly_ = on; }
  appkit::View* textPart() const { return text_.get(); }

 private:
  std::shared_ptr<appkit::View> text_;
  bool readOnly_ = false;
};

class LCocoaTabViewImpl;

// One page of a tab view; its view holds the page's controls.
class LCocoaTabViewItemImpl : public LTabPageState {
 public:
  // The page view is owned by the tab view (its subview); the page holds this item.
  LCocoaTabViewItemImpl(LCocoaTabViewImpl* tabView, appkit::View* view)
      : tabView_(tabView), view_(view) {}
  bool IsPageSelected() const override;
  appkit::View* view() const { return view_; }
  std::string label;

 private:
  LCocoaTabViewImpl* tabView_;
  appkit::View* view_;
};

// A tab view: pages with labels, one selected (only its view is shown).
class LCocoaTabViewImpl : public LCocoaViewBase {
 public:
  LCocoaTabViewImpl(const gfx::Rect& frame, int controlId, LMacWindow* window);
  const char* ClassName() const override { return "LCocoaTabViewImpl"; }
  // Adds a page whose view holds its controls; the first page is selected.
  void addTab(const char* label, std::shared_ptr<appkit::View> page);
  // Selects a page; an index at or past the end selects the last; nothing without pages.
  void selectTab(int index);
  int getCurrentTab() const { return current_; }
  int count() const { return static_cast<int>(items_.size()); }
  LCocoaTabViewItemImpl* tabViewItemAtIndex(int index) const;

 private:
  std::vector<std::shared_ptr<LCocoaTabViewItemImpl>> items_;
  int current_ = -1;
};

// A slider with a value between its minimum and maximum.
class LCocoaTrackBarImpl : public LCocoaViewBase {
 public:
  using LCocoaViewBase::LCocoaViewBase;
  const char* ClassName() const override { return "LCocoaTrackBarImpl"; }
  void setRange(double minimum, double maximum);
  // Kept inside the range.
  void setValue(double value);
  double value() const { return value_; }

 private:
  double minimum_ = 0, maximum_ = 100, value_ = 0;
};

// The volume slider: a slider with a signed level and its text.
class LCocoaVolumeSliderImpl : public LCocoaTrackBarImpl {
 public:
  using LCocoaTrackBarImpl::LCocoaTrackBarImpl;
  const char* ClassName() const override { return "LCocoaVolumeSliderImpl"; }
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
  std::string title;
  std::string note;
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

 private:
  struct Item {
    std::string title;
    uint64_t data;
  };
  std::vector<Item> items_;
  int selected_ = -1;
};

// The combo box: an editable text with a list of items.
class LCocoaComboBoxImpl : public LCocoaViewBase {
 public:
  using LCocoaViewBase::LCocoaViewBase;
  const char* ClassName() const override { return "LCocoaComboBoxImpl"; }
  std::vector<std::string> items;
};
