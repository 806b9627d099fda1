/*
 * Fills two lists of foot controllers and hands the chosen one to the wizard through `device_`, a
 * reference to the wizard's own pointer. Rows carry a number as item data: an index into
 * `detected_` for the plug and play list, a model value for the legacy list. UpdateUI and CanOK
 * read it back to find what a row stands for. A device change travels from the notification
 * command through the refill timer to FillPlugAndPlay, which rebuilds `detected_` and the rows
 * together, since an old index means nothing in a new vector.
 */
#include "app/controllers/controller_select_page.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/controllers/controller_diagnostics_dialog.h"
#include "app/controllers/controller_messages.h"
#include "controllers/device/inp_dev_device.h"
#include "controllers/device/model_factories.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/byid/window_services.h"
#include "gui/help/help_topics.h"
#include "gui/listview/list_view_columns.h"
#include "gui/window/window_content_view.h"

namespace {

// The row of the empty list's text: no device.
constexpr uint64_t kNoDeviceRow = ~uint64_t{0};
// The links hang below the lists by these two values: the first at 50 + 280 + 12 = 342, the second
// at 50 + 280 + 38 = 368.
constexpr int kListTop = 50;
constexpr int kListHeight = 280;

}  // namespace

ControllerSelectPage::ControllerSelectPage(std::unique_ptr<LInpDevDevice>& device)
    : device_(device) {}

ControllerSelectPage::~ControllerSelectPage() = default;

void ControllerSelectPage::CreateControls(LWindow* window, intptr_t, intptr_t, intptr_t) {
  CreateTabView(window, kTabsId, 18, 14, 572, 30);
  // Both lists take the same rectangle, so just one may be visible at a time. OnInit hides the
  // legacy list and the tab command swaps them.
  CreateListView(window, kPlugAndPlayListId, LListFlags{}, 18, kListTop, 572, kListHeight);
  CreateListView(window, kLegacyListId, LListFlags{}, 18, kListTop, 572, kListHeight);
  CreateHyperlink(window, kDiagnosticsLinkId, "Show plug and play controller diagnostics", nullptr,
                  0, 18, kListTop + kListHeight + 12, 572, 21);
  CreateHyperlink(window, kCompatibleLinkId, "View list of compatible foot pedals", nullptr, 0, 18,
                  kListTop + kListHeight + 38, 572, 21);
}

void ControllerSelectPage::OnInit() {
  const char* labels[] = {"Plug and Play", "Legacy", nullptr};
  TabInsertTabs(this, kTabsId, labels);
  static const LVColDynamicGlobal kColumns[] = {{"Controller Type", 100, 0, true},
                                                {nullptr, -1, 0, false}};
  for (int list : {kPlugAndPlayListId, kLegacyListId}) {
    CreateListWithColumns(this, list, kColumns, nullptr, nullptr, nullptr);
    ListSetSelectionCommand(this, list, kSelectionCommand);
  }
  TabSelect(this, kTabsId, 0);
  TabSetSelectedCommand(this, kTabsId, static_cast<int>(kTabChangedCommand));
  // The legacy rows come from the fixed model factories, not from the bus, so they are filled once
  // here and not on activation.
  FillLegacy();
  ShowControl(this, kLegacyListId, false);
}

void ControllerSelectPage::OnDestroy() {
  // The timer and the notifications stop before the lists let go of their managers, so that no
  // refill can reach a list being torn down.
  KillAll();
  notifications_.Stop();
  ListReleaseManager(this, kPlugAndPlayListId);
  ListReleaseManager(this, kLegacyListId);
  LWizardPage::OnDestroy();
}

void ControllerSelectPage::OnPageActivate() {
  // An empty holder takes the place of whatever was chosen earlier, so coming back to this page
  // undoes the former choice.
  device_ = MakeDeviceHolder();
  FillPlugAndPlay();
  (void)notifications_.Start(this, kDevicesChangedCommand);  // no notifications: no refills
  UpdateUI();
}

void ControllerSelectPage::OnPageDeactivate() {
  // A device change just before leaving may have set the timer. It is killed so that `detected_`
  // isn't rebuilt behind another page.
  KillTimer(kRefillTimer);
  notifications_.Stop();
}

int ControllerSelectPage::ShownList() const {
  return TabGetCurrent(const_cast<ControllerSelectPage*>(this), kTabsId) == 1 ? kLegacyListId
                                                                              : kPlugAndPlayListId;
}

// The selected name is copied out first, because the row's index refers to the old `detected_`,
// which the enumeration then replaces. The name survives the refill where row and index may not.
void ControllerSelectPage::FillPlugAndPlay() {
  std::string selectedName;
  const int selected = GetListFirstSelectedRow(this, kPlugAndPlayListId);
  if (selected >= 0) {
    const uint64_t index = ListGetItemData(this, kPlugAndPlayListId, selected);
    if (index < detected_.size())
      selectedName = detected_[index]->Record().name;
  }
  detected_ = EnumerateHidDevices();
  // Two controllers of the same model have equal names. The stable sort leaves them in the order
  // of enumeration.
  std::stable_sort(detected_.begin(), detected_.end(), [](const auto& a, const auto& b) {
    return std::strcmp(a->Record().name, b->Record().name) < 0;
  });
  ListDeleteAllRows(this, kPlugAndPlayListId);
  if (detected_.empty()) {
    // The text row carries the largest 64-bit value, so the tests of `index < detected_.size()`
    // reject it without a special case.
    ListAddRow(this, kPlugAndPlayListId, kNoDevicesText, -1, kNoDeviceRow);
    return;
  }
  int select = 0;
  for (size_t i = 0; i < detected_.size(); ++i) {
    const char* name = detected_[i]->Record().name;
    const int row = ListAddRow(this, kPlugAndPlayListId, name, -1, i);
    if (!selectedName.empty() && selectedName == name && select == 0)
      select = row;
  }
  ListSelectOnly(this, kPlugAndPlayListId, select);
}

void ControllerSelectPage::FillLegacy() {
  ListDeleteAllRows(this, kLegacyListId);
  for (const ControllerModelFactory& factory : ControllerModelFactories()) {
    if (factory.Record().interface != ControllerModelRecord::kInterfaceUsb)
      ListAddRow(this, kLegacyListId, factory.Record().name, -1,
                 static_cast<uint64_t>(factory.model));
  }
}

// Going on needs exactly one selected row, and on the plug and play list that row must stand for a
// device, not for the "no controllers" text.
void ControllerSelectPage::UpdateUI() {
  const int list = ShownList();
  bool one = GetListSelectedCount(this, list) == 1;
  if (one && list == kPlugAndPlayListId)
    one = ListGetItemData(this, list, GetListFirstSelectedRow(this, list)) < detected_.size();
  EnableBackAndNext(one);  // Back stays enabled
}

void ControllerSelectPage::OnCommand(uint32_t command, uint64_t extraDetail) {
  switch (command) {
    case kTabChangedCommand: {
      const bool legacy = TabGetCurrent(this, kTabsId) == 1;
      ShowControl(this, kPlugAndPlayListId, !legacy);
      ShowControl(this, kLegacyListId, legacy);
      UpdateUI();
      return;
    }
    case kSelectionCommand:
      UpdateUI();
      return;
    case kDevicesChangedCommand:
      // The enumeration is left to OnTimer and isn't done while the notification command is
      // handled.
      SetTimer(kRefillTimer, 250);
      return;
    case kDiagnosticsLinkId:
      RunControllerDiagnosticsDialog(GetView());
      return;
    case kCompatibleLinkId:
      OpenHelpTopic(this, "inpdev-compatible");
      return;
    default:
      LWizardPage::OnCommand(command, extraDetail);
  }
}

void ControllerSelectPage::OnTimer(int32_t id) {
  if (id != kRefillTimer)
    return;
  FillPlugAndPlay();
  UpdateUI();
}

bool ControllerSelectPage::CanOK() {
  const int list = ShownList();
  const int row = GetListFirstSelectedRow(this, list);
  if (row < 0)
    return false;
  const uint64_t data = ListGetItemData(this, list, row);
  std::unique_ptr<LInpDevDevice> chosen;
  if (list == kPlugAndPlayListId) {
    if (data >= detected_.size())
      return false;
    // The device is moved out to be prepared, and a holder fills its slot. FillPlugAndPlay calls
    // Record() on the entries, so none may be left null.
    chosen = std::move(detected_[data]);
    detected_[data] = MakeDeviceHolder();
  } else {
    if (data >= static_cast<uint64_t>(ControllerModel::kCount))
      return false;
    chosen = FindModelByKey(ControllerModelRecordOf(static_cast<ControllerModel>(data)).key);
  }
  if (!chosen->Prepare()) {
    // After a failure the device goes back to its slot, so that its row can be tried again. A
    // legacy device was made just for this attempt and is simply destroyed.
    if (list == kPlugAndPlayListId)
      detected_[data] = std::move(chosen);
    ShowMessageOK(this, kControllerInitFailedText, kControllerMessageCaption);
    return false;
  }
  // The wizard's device is replaced only after Prepare succeeded. A failed attempt leaves the
  // holder from the activation in place.
  device_ = std::move(chosen);
  return true;
}
