#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/binding/association_keys.h"
#include "platform/appkit/notification_center.h"
#include "platform/appkit/text_field.h"

namespace appkit {
class TreeNode;
}
class LCocoaOutlineViewImpl;

// On a cell text field of an editable row: the row's tree node (held weakly), so that clicks and
// edits find their row.
extern const LAssociationKey kOutlineViewRowNodeKey;

// The text field that shows one cell of an outline view: no bezel or background, middle
// truncation, the label font one point below the system size; editable when the view and the
// cell's column are. A read-only field draws as static text. In an editable list view a click
// selects the cell's row first and a field of another row refuses the focus. Its own delegate
// (it restores a saved text colour when editing ends). The outline view is not owned. Main thread.
class LCocoaOutlineViewTextField : public appkit::TextField, public appkit::TextFieldDelegate {
 public:
  LCocoaOutlineViewTextField(LCocoaOutlineViewImpl* outlineView,
                             const std::string& columnId,
                             std::optional<int> alignment,
                             const gfx::Rect& rect);
  ~LCocoaOutlineViewTextField() override;
  // A new field with the text (empty when null). `alignment`: 0 left, 1 right, 2 centre.
  static std::shared_ptr<LCocoaOutlineViewTextField> textFieldWithString(
      const char* text,
      const gfx::Rect& rect,
      LCocoaOutlineViewImpl* outlineView,
      const std::string& columnId,
      std::optional<int> alignment);
  const char* ClassName() const override { return "LCocoaOutlineViewTextField"; }

  // As an input's text when the field is editable, else as static text.
  void setText(const char* utf8);
  LCocoaOutlineViewImpl* outlineView() const { return outlineView_; }
  void setOutlineView(LCocoaOutlineViewImpl* outlineView) { outlineView_ = outlineView; }
  const std::optional<gfx::Color>& textColorSave() const { return _textColorSave; }
  void setTextColorSave(std::optional<gfx::Color> color) { _textColorSave = std::move(color); }
  // The row node linked to the field (kOutlineViewRowNodeKey); null when none or gone.
  std::shared_ptr<appkit::TreeNode> rowNode() const;
  void setRowNode(const std::shared_ptr<appkit::TreeNode>& node);
  // The notification observations made for the field (by its manager); they end with the field
  // or with removeObservations.
  void addObservation(appkit::ObserverId id);
  void removeObservations();

  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;
  void MouseDown(const appkit::Event& event) override;
  void RightMouseDown(const appkit::Event& event) override;
  bool BecomeFirstResponder() override;
  // Return ends the edit with the text typed, Escape with the text the cell had before; the list
  // takes the keys again.
  void KeyDown(const appkit::Event& event) override;
  void ControlTextDidEndEditing(appkit::TextField& field) override;

 private:
  // Editable, enabled and in a list view: the branches of clicks and focus that select rows.
  bool inEditableList() const;

  LCocoaOutlineViewImpl* outlineView_;
  std::optional<gfx::Color> _textColorSave;
  std::string textBeforeEdit_;  // the text when the field took the focus, for Escape
  std::vector<appkit::ObserverId> observations_;
};

// The view as a cell text field, or null.
LCocoaOutlineViewTextField* AsOutlineViewTextField(appkit::View* view);
// The window's first responder when it is `container` or a view inside it; null otherwise.
appkit::View* FirstResponderViewIn(appkit::View* container);
