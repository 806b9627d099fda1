/*
 * Builds the labelled pop-up under a file panel and narrows the panel's allowed types to the
 * selected group. InitWithSavePanel stores the parsed filter, lays out the views and applies the
 * first group. Later selections arrive by action name through PerformAction and end in the same
 * HandleSelection. The control keeps a bare pointer to the panel, so the panel must exist whenever
 * a selection is handled.
 */
#include "gui/panels/file_types_control.h"

#include "platform/appkit/main_thread.h"
#include "platform/appkit/pop_up_button.h"
#include "platform/appkit/save_panel.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/view.h"
#include "platform/graphics/font.h"

namespace {

constexpr char kHandleSelection[] = "handleSelection:";

}  // namespace

std::shared_ptr<LSavePanelFileTypesControl> LSavePanelFileTypesControl::InitWithSavePanel(
    appkit::SavePanel& panel,
    std::vector<std::string> fileGroups,
    std::vector<std::string> fileTypes,
    std::vector<int> fileTypeIndices,
    int defaultGroupIndex,
    float maxGroupNameWidth,
    bool isSavePanel) {
  APPKIT_CHECK_MAIN_THREAD();
  if (fileGroups.empty() || fileTypes.empty() || fileTypeIndices.empty())
    return nullptr;
  auto control = std::make_shared<LSavePanelFileTypesControl>();
  LSavePanelFileTypesControl& c = *control;
  c.panel_ = &panel;
  c.groups_ = std::move(fileGroups);
  c.types_ = std::move(fileTypes);
  c.starts_ = std::move(fileTypeIndices);
  // Groups count from 1, so 0 or a negative value, meaning none chosen, falls back to the first
  // group.
  c.initialGroup_ = c.selectedGroup_ = defaultGroupIndex < 1 ? 1 : defaultGroupIndex;
  c.widest_ = maxGroupNameWidth;
  c.isSavePanel_ = isSavePanel;
  panel.SetAllowedFileTypes(c.types_);

  const gfx::Font font = gfx::Font::SystemFont(gfx::kSystemFontSize);
  c.label_ = std::make_shared<appkit::TextField>(gfx::Rect(8, 10.5, 60, 21));
  // A label is read, never a stop of Tab.
  c.label_->SetEditable(false);
  c.label_->SetSelectable(false);
  c.label_->SetBezeled(false);
  c.label_->SetDrawsBackground(false);
  c.label_->SetFont(font);
  c.label_->SetStringValue(isSavePanel ? "Format:" : "Enable:");

  c.popUp_ = std::make_shared<appkit::PopUpButton>(gfx::Rect(60, 9.5, c.widest_ + 60, 22), false);
  c.popUp_->AddItemsWithTitles(c.groups_);
  c.popUp_->SelectItemAtIndex(c.initialGroup_ - 1);
  c.popUp_->SetTarget(control.get());
  c.popUp_->SetAction(kHandleSelection);

  // The width follows the widest title: at 100 points the pop-up runs from 60 to 220 and the view
  // is 236 wide, leaving 16 on the right.
  c.accessory_ = std::make_shared<appkit::View>(gfx::Rect(0, 0, c.widest_ + 136, 42));
  c.accessory_->AddSubview(c.label_);
  c.accessory_->AddSubview(c.popUp_);
  panel.SetAccessoryView(c.accessory_);
  // Applies the initial group at once, replacing the full type list set above, so the panel opens
  // already filtered.
  c.HandleSelection();
  return control;
}

void LSavePanelFileTypesControl::HandleSelection() {
  selectedGroup_ = popUp_->IndexOfSelectedItem() + 1;
  const size_t group = static_cast<size_t>(selectedGroup_ - 1);
  // With nothing selected the index is -1 and selectedGroup_ becomes 0. The panel then keeps its
  // current types.
  if (selectedGroup_ < 1 || group >= starts_.size())
    return;
  const int start = starts_[group];
  if (start < 0) {
    // A negative start marks a group for all files, and the empty list lifts the restriction.
    panel_->SetAllowedFileTypes({});
    return;
  }
  int end = static_cast<int>(types_.size());
  if (group + 1 < starts_.size() && starts_[group + 1] != -1)
    end = starts_[group + 1];
  panel_->SetAllowedFileTypes(
      std::vector<std::string>(types_.begin() + start, types_.begin() + end));
}

bool LSavePanelFileTypesControl::RespondsToAction(std::string_view action) const {
  return action == kHandleSelection;
}

void LSavePanelFileTypesControl::PerformAction(std::string_view action, appkit::Responder*) {
  if (action == kHandleSelection)
    HandleSelection();
}
