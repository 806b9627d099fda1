// The main window's layout: the client area's strips, the standard view's rows of player controls
// below the list, notes and video panes, and the mini view's measure and placement.

#include <algorithm>

#include "app/mainwindow/chrome/standard_layout.h"
#include "app/mainwindow/common/view_settings.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "app/mainwindow/dialog/main_dialog_controls.h"
#include "core/settings/split_test_flags.h"
#include "gui/byid/control_access.h"
#include "gui/byid/list_access.h"
#include "gui/layout/control_geometry.h"
#include "gui/placement/client_area.h"
#include "platform/appkit/window.h"

namespace {

using namespace main_controls;

// round(x) of the layout: x + 0.5 truncated.
int LayoutRound(double x) {
  return static_cast<int>(x + 0.5);
}

// The notice bar's strip, in line heights.
constexpr double kNoticeStripLines = 2.375;
// The list's columns: eleven, column 9 stretching, none narrower than 70 pixels.
constexpr int kListColumnCount = 11;
constexpr int kListStretchColumn = 9;
constexpr int kListMinimumColumnWidth = 70;
// The mini view: its margin and width in points.
constexpr int kMiniMargin = 12;
constexpr double kMiniWidthPoints = 330;
// Controls the "Fh6l" variant disables in the mini view.
constexpr int kMiniVariantFirstControl = 1152, kMiniVariantLastControl = 1154;

}  // namespace

void MainDialog::RelayoutControls() {
  if (!GetView())
    return;
  int x = 0, y = 0, width = 0, height = 0;
  GetClientArea(&x, &y, &width, &height);
  Layout(width, height);
}

void MainDialog::Layout(int width, int height) {
  if (width <= 0 || height <= 0 || State() != MainDialogState::kInitialised || changingView)
    return;
  int top = GetToolbarHeight();
  // The notice bar takes its strip above the list.
  if (infoBar.shown) {
    const int strip = LayoutRound(kNoticeStripLines * charHeightPixels);
    MoveControl(this, kInfoBarControlId, 0, top, width, strip);
    top += strip;
  }
  if (miniView)
    LayoutMini();
  else
    LayoutStandard(top, width, height);
}

void MainDialog::LayoutStandard(int top, int width, int height) {
  StandardLayoutInput in;
  in.top = top;
  in.width = width;
  in.height = height;
  in.uw = charWidthPixels;
  in.uh = charHeightPixels;
  in.scale = BackingScale();
  in.largeToolbarHeight = GetToolbarHeight();
  // The small toolbar draws its own buttons: its strip is its container's height, at least as
  // tall as the buttons it holds (the strip is made half a line high, the buttons are taller).
  if (smallToolbar.smallIcons) {
    int x = 0, y = 0, w = 0, h = 0;
    GetControlRect(this, kSmallToolbarStrip, &x, &y, &w, &h);
    in.smallToolbarHeight = std::max(h, LayoutRound(smallToolbar.heightFactor * charHeightPixels));
  }
  in.videoShown = IsVideoShown() && !videoPreview;
  in.notesWanted = NotesPaneSetting();
  in.dividerPosition = notesDivider.Position();
  in.dividerThickness = notesDivider.GetCharWidth();
  const StandardLayout layout = ComputeStandardLayout(in);

  statusBar.SetParts(static_cast<int>(std::size(layout.statusEdges)), layout.statusEdges);
  // The divider's total is the client height, unless the window still has to be maximised.
  const appkit::Window* native = window.get();
  if (!IsStartMaximized() || (native && native->IsZoomed()))
    notesDivider.fixedTotal = height;
  if (layout.dividerUsed) {
    notesDivider.length = width;
    notesDivider.SetSplitterPosition(layout.dividerPosition);
  }
  for (const StandardLayoutFrame& f : layout.frames)
    MoveControl(this, f.id, f.x, f.y, f.width, f.height);
  smallToolbar.LayoutButtons();
  ShowControl(this, kNotes, layout.notesPlaced);
  ShowControl(this, kNotesDivider, layout.notesShown || in.videoShown);
  ShowControl(this, kVideo, in.videoShown);
  ListResizeColumns(this, kList, kListColumnCount, kListStretchColumn, kListMinimumColumnWidth);
}

void MainDialog::MeasureMiniLayout(MiniLayout* out) {
  const double s = BackingScale();
  MiniLayout& m = *out;
  m = MiniLayout();
  m.margin = kMiniMargin;
  m.width = static_cast<int>(kMiniWidthPoints * s);
  const int inner = m.width - 2 * kMiniMargin;
  int y = GetToolbarHeight() + kMiniMargin;
  if (IsVideoShown() && !videoPreview) {
    m.videoTop = y;
    m.videoHeight = 2 * (inner / 3);
    y += m.videoHeight + kMiniMargin;
  }
  m.rowHeight = LayoutRound(1.29 * charHeightPixels);
  m.row1 = y;
  m.row2 = m.row1 + m.rowHeight + kMiniMargin;
  m.buttonRow = m.row2 + m.rowHeight + kMiniMargin;
  m.buttonHeight = LayoutRound(2 * charHeightPixels);
  m.height = m.buttonRow + m.buttonHeight + kMiniMargin;
}

void MainDialog::LayoutMini() {
  if (SplitTest::IsOn("Fh6l"))
    for (int id = kMiniVariantFirstControl; id <= kMiniVariantLastControl; ++id)
      EnableControl(this, id, false);
  MiniLayout m;
  MeasureMiniLayout(&m);
  if (appkit::Window* native = window.get()) {
    const double s = BackingScale();
    const gfx::Rect content = native->ContentRect();
    if (LayoutRound(content.Width() * s) != m.width ||
        LayoutRound(content.Height() * s) != m.height)
      native->SetContentSize(gfx::Size{m.width / s, m.height / s});
  }
  const int inner = m.width - 2 * kMiniMargin;
  MoveControl(this, kVideo, kMiniMargin, m.videoTop, inner, m.videoHeight);
  const int half = (inner - kMiniMargin) / 2;
  MoveControl(this, kLevelMeter, kMiniMargin, m.row1, half, m.rowHeight);
  MoveControl(this, kSpeedSlider, 2 * kMiniMargin + half, m.row1, half, m.rowHeight);
  MoveControl(this, kVolume, kMiniMargin, m.row2, half, m.rowHeight);
  MoveControl(this, kPositionSlider, 2 * kMiniMargin + half, m.row2, half, m.rowHeight);
  // The player buttons in a row, then the standard-view button a fifth of the width wide.
  const int k = (inner - inner / 5) / 6;
  int x = static_cast<int>(kMiniMargin / 1.5);
  for (int id : {kToStart, kRewind, kPlay, kStop, kFastForward, kToEnd}) {
    MoveControl(this, id, x, m.buttonRow, k, m.buttonHeight);
    x += k + 2;
  }
  MoveControl(this, kMiniControl, x, m.buttonRow, inner / 5, m.buttonHeight);
}
