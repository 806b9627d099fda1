#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui/controls/custom_scroll_view.h"
#include "gui/treeview/tree_flags.h"
#include "gui/treeview/tree_view_impl.h"
#include "gui/treeview/tree_view_manager.h"
#include "gui/treeview/tree_view_row_model.h"
#include "gui/window/window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/tree_node.h"

namespace tarvel::test {

// A tree view as a creator by control id would make one: in a scroll view with the id, added to
// the window's view, without a header, holding its manager, with the flags applied.
struct TreeViewParts {
  std::shared_ptr<LCustomCocoaScrollView> scroll;
  std::shared_ptr<LCocoaTreeViewImpl> view;
  LCocoaTreeViewManager* manager = nullptr;
};

inline TreeViewParts AddTreeView(LWindow& window,
                                 int id,
                                 const gfx::Rect& frame,
                                 LTreeFlags flags) {
  TreeViewParts parts;
  parts.scroll = std::make_shared<LCustomCocoaScrollView>(frame, id);
  parts.view =
      std::make_shared<LCocoaTreeViewImpl>(gfx::Rect(0, 0, frame.Width(), frame.Height()), &window);
  parts.view->setID(id);
  parts.view->SetHeaderView(nullptr);
  parts.scroll->setSubView(parts.view);
  parts.view->setScrollView(parts.scroll.get());
  window.GetView()->AddSubview(parts.scroll);
  auto manager = std::make_shared<LCocoaTreeViewManager>(parts.view.get(), &window);
  parts.manager = manager.get();
  parts.view->setManager(std::move(manager));
  parts.view->setDefaultSettingsAndFlags(flags);
  return parts;
}

// The texts of the items a tree view shows, row by row.
inline std::vector<std::string> ShownItemTexts(LCocoaTreeViewImpl& view) {
  std::vector<std::string> texts;
  for (int row = 0; row < view.NumberOfRows(); ++row) {
    const auto* model = static_cast<const LCocoaTreeViewRowModel*>(
        LCocoaOutlineViewManager::rowModelOf(view.shownItemAtRow(row)));
    texts.push_back(model ? model->item().text() : "(none)");
  }
  return texts;
}

}  // namespace tarvel::test
