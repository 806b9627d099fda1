// LCocoaListViewManager: adding and inserting rows, and the text, live edit text, data and image
// of a cell.

#include <algorithm>

#include "core/text/long_string.h"
#include "core/text/utf.h"
#include "gui/listview/list_view.h"
#include "gui/listview/list_view_manager.h"
#include "gui/listview/list_view_row_model.h"
#include "gui/outline/outline_view_item_model.h"
#include "gui/outline/outline_view_text_field.h"
#include "platform/appkit/text/field_editor.h"
#include "platform/appkit/tree_node.h"
#include "platform/appkit/window.h"

// Adds rows and reads or changes the text, data and image of their cells. The add overloads all
// end in appendRow, while insertRow places its own row and uses the append path for an index
// outside the rows. The cell accessors take a data column, whose id in arrColumnIDs addresses the
// cell in the row model; work on views needs the display column instead. While a cell is being
// edited its live text takes precedence for the text getters, and setItemText updates it along
// with the model. Added rows queue a reload rather than forcing one each.
std::shared_ptr<LCocoaListViewRowModel> LCocoaListViewManager::createRow() const {
  return std::make_shared<LCocoaListViewRowModel>(static_cast<unsigned>(dataColumnCount()));
}

LCocoaListViewRowModel* LCocoaListViewManager::rowAtIndex(int row) const {
  // Every row below the root of a list is a list row model.
  return static_cast<LCocoaListViewRowModel*>(rowModelOf(treeNodeOfRow(row, rootNode.get())));
}

void LCocoaListViewManager::setImageForRow(LCocoaListViewRowModel* row,
                                           const std::string& columnId,
                                           int image,
                                           bool /*alternateImage*/) {
  // An index outside arrImages, such as -1, leaves the row without a new image. The row receives
  // the shared pointer from arrImages itself, which getItemImage relies on to find the index
  // again.
  if (row && image >= 0 && static_cast<size_t>(image) < arrImages.size())
    row->setImage(arrImages[static_cast<size_t>(image)], columnId);
}

int LCocoaListViewManager::appendRow(const char* const* texts,
                                     int textCount,
                                     int image,
                                     bool withData,
                                     uint64_t data) {
  std::shared_ptr<LCocoaListViewRowModel> row = createRow();
  // Surplus texts are dropped: 5 texts for 3 data columns fill 3 cells. A null array fills none,
  // yet the row is still added.
  const int count = texts ? std::min(textCount, dataColumnCount()) : 0;
  for (int i = 0; i < count; ++i) {
    const std::string& id = arrColumnIDs[static_cast<size_t>(i)];
    row->setText(texts[i] ? texts[i] : "", id);
    // Each cell that gets a text gets the same data; columns beyond the given texts receive
    // neither.
    if (withData)
      row->setData(data, id);
  }
  if (dataColumnCount() > 0)
    setImageForRow(row.get(), nszColumn0ID, image, false);
  // Index -1 puts the row at the end. The move empties the local pointer, so the cells must be
  // filled before this call.
  assignRow(std::move(row), "", -1);
  // However many rows one event adds, the view reloads once after it.
  queueReloadAndRestoreSelections(std::nullopt);
  // Counted after the row was assigned, so it is the new row's own index: 4 rows become 5 and the
  // result is 4.
  return static_cast<int>(rowCount()) - 1;
}

int LCocoaListViewManager::addRow(const char* text,
                                  const char* parent,
                                  bool canHaveChildRows,
                                  bool expanded,
                                  int image,
                                  int alternateImage) {
  // The address of the single pointer serves as an array of one text, so only the first column is
  // filled.
  return addRow(&text, 1, parent, canHaveChildRows, expanded, image, alternateImage);
}

int LCocoaListViewManager::addRow(const char* const* texts,
                                  int textCount,
                                  const char* /*parent*/,
                                  bool /*canHaveChildRows*/,
                                  bool /*expanded*/,
                                  int image,
                                  int /*alternateImage*/) {
  // The parent and expansion arguments have no effect: the row goes to the end of the list. Its
  // cells are given no data, unlike those of the addRowToParent calls.
  return appendRow(texts, textCount, image, false, 0);
}

int LCocoaListViewManager::addRowToParentWithText(const char* text,
                                                  const char* parent,
                                                  bool canHaveChildRows,
                                                  bool expanded,
                                                  int image,
                                                  int alternateImage,
                                                  uint64_t data) {
  return addRowToParentWithText(&text, 1, parent, canHaveChildRows, expanded, image, alternateImage,
                                data);
}

int LCocoaListViewManager::addRowToParentWithText(const char* const* texts,
                                                  int textCount,
                                                  const char* /*parent*/,
                                                  bool /*canHaveChildRows*/,
                                                  bool /*expanded*/,
                                                  int image,
                                                  int /*alternateImage*/,
                                                  uint64_t data) {
  // Data is set even when it is 0. The parent text is not looked up, so an unknown parent makes no
  // difference.
  return appendRow(texts, textCount, image, true, data);
}

int LCocoaListViewManager::addRowToParentWithIndex(const char* text,
                                                   int parent,
                                                   bool canHaveChildRows,
                                                   bool expanded,
                                                   int image,
                                                   int alternateImage,
                                                   uint64_t data) {
  return addRowToParentWithIndex(&text, 1, parent, canHaveChildRows, expanded, image,
                                 alternateImage, data);
}

int LCocoaListViewManager::addRowToParentWithIndex(const char* const* texts,
                                                   int textCount,
                                                   int /*parent*/,
                                                   bool /*canHaveChildRows*/,
                                                   bool /*expanded*/,
                                                   int image,
                                                   int /*alternateImage*/,
                                                   uint64_t data) {
  // The parent index is neither used nor range-checked; the row is appended as in the text
  // variant.
  return appendRow(texts, textCount, image, true, data);
}

int LCocoaListViewManager::insertRow(const char* text,
                                     int index,
                                     bool canHaveChildRows,
                                     bool expanded,
                                     int image,
                                     int alternateImage,
                                     uint64_t data) {
  // An index past the rows appends; so does a negative one, whose row would else be appended
  // under an index that names no row.
  if (index < 0 || static_cast<uint64_t>(index) >= rowCount())
    return addRowToParentWithText(text, "", canHaveChildRows, expanded, image, alternateImage,
                                  data);
  std::shared_ptr<LCocoaListViewRowModel> row = createRow();
  // Only the first column is filled here. A list without data columns still gets its row, but
  // nothing may be addressed by column.
  if (dataColumnCount() > 0) {
    row->setText(text ? text : "", nszColumn0ID);
    row->setData(data, nszColumn0ID);
    setImageForRow(row.get(), nszColumn0ID, image, false);
  }
  // The selection follows the rows, not their numbers; a reload already queued keeps its own.
  std::optional<NodeArray> selected;
  // Must run before the row is assigned, while the selection still matches the rows. With row 2
  // selected and an insert at 1, the same node is row 3 afterwards and is selected again as a
  // node.
  if (!bReloadQueued)
    selected = selectedNodes();
  assignRow(std::move(row), "", index);
  // With a reload already queued, selected is empty here, so the nodes captured for the earlier
  // request are not replaced by a later reading.
  queueReloadAndRestoreSelections(selected);
  return index;
}

void LCocoaListViewManager::setItemText(const char* text, int row, int column) {
  LCocoaListViewRowModel* model = rowAtIndex(row);
  if (!model || column < 0 || column >= dataColumnCount())
    return;
  const std::string& id = arrColumnIDs[static_cast<size_t>(column)];
  // The model is addressed by data column and its id, the views by display column. Mixing the two
  // would touch the wrong cell wherever the two numberings differ.
  const int display = displayColumnOfDataColumn(column);
  // The text the cell already shows, outside an edit, is no change: nothing to draw again.
  const bool unchanged =
      model->textForColumn(id) == (text ? text : "") && !getItemEditString(nullptr, row, display);
  // Null is stored as empty text, the same form the comparison above uses, so setting null on an
  // empty cell outside an edit counts as unchanged.
  model->setText(text ? text : "", id);
  // Every cell that received a text carries the row's data.
  if (const LCocoaOutlineViewItemModel* first = model->itemForColumn(nszColumn0ID))
    model->setData(first->data(), id);
  if (unchanged)
    return;
  // Does nothing unless the cell is being edited. It comes before the reload so that a running
  // edit already holds the new text when the cell is redrawn.
  setItemEditString(text, row, display);
  reloadCellPreservingFocusAtRow(row, display);
}

namespace {

// The text the cell shows being typed, or else its stored text; empty for none.
std::string CellText(const LCocoaListViewManager& manager,
                     LCocoaListViewRowModel* model,
                     const std::string& columnId,
                     int row,
                     int displayColumn) {
  std::string live;
  // The return value decides, not the text: a cell whose text the user has just deleted gives an
  // empty string, not the stored text.
  if (manager.getItemEditString(&live, row, displayColumn))
    return live;
  return model->textForColumn(columnId);
}

}  // namespace

char* LCocoaListViewManager::getItemText(char (&buffer)[kItemTextSize], int row, int column) {
  // Terminated at once, so an invalid row or column returns an empty string. The result is the
  // caller's own buffer and needs no freeing.
  buffer[0] = 0;
  LCocoaListViewRowModel* model = rowAtIndex(row);
  if (!model || column < 0 || column >= dataColumnCount())
    return buffer;
  const std::string text = CellText(*this, model, arrColumnIDs[static_cast<size_t>(column)], row,
                                    displayColumnOfDataColumn(column));
  // Never inside a UTF-8 character.
  CopyUtf8Truncated(buffer, text.c_str(), kItemTextSize);
  return buffer;
}

void LCocoaListViewManager::getItemLongText(LStringLongTemplate<char>* out, int row, int column) {
  if (!out)
    return;
  LCocoaListViewRowModel* model = rowAtIndex(row);
  // A failed lookup empties the output, so text left from an earlier call cannot pass for this
  // cell's. Unlike getItemText, this path has no kItemTextSize limit.
  if (!model || column < 0 || column >= dataColumnCount()) {
    out->Empty();
    return;
  }
  const std::string text = CellText(*this, model, arrColumnIDs[static_cast<size_t>(column)], row,
                                    displayColumnOfDataColumn(column));
  if (text.empty())
    out->Empty();
  else
    out->AssignCString(text.c_str());
}

appkit::View* LCocoaListViewManager::existingCellView(int row, int displayColumn) const {
  // Row and column are checked against the list view's own counts, which can lag behind the model
  // while a reload is queued.
  if (!listView_ || !listView_->GetWindow() || row < 0 || row >= listView_->NumberOfRows() ||
      displayColumn < 0 || displayColumn >= listView_->NumberOfColumns())
    return nullptr;
  // Passing false only looks for a view. A cell without one yields null, which the edit calls
  // treat as not being edited.
  return listView_->ViewAtColumnRow(displayColumn, row, false);
}

namespace {

// The text field of a cell view while the window's focus is inside the cell; null otherwise.
appkit::TextField* EditedField(appkit::View* cell) {
  // Focus inside the cell is what counts as editing here; a visible cell without it is treated as
  // showing its stored text.
  if (!cell || !FirstResponderViewIn(cell))
    return nullptr;
  return LCocoaOutlineViewImpl::getTextFieldForCellView(cell);
}

}  // namespace

// Returns whether the cell is being edited. A null out makes it a pure test, as setItemText uses
// it; otherwise out is cleared first and so stays empty on false.
bool LCocoaListViewManager::getItemEditString(std::string* out, int row, int displayColumn) const {
  if (out)
    out->clear();
  const appkit::TextField* field = EditedField(existingCellView(row, displayColumn));
  if (!field)
    return false;
  if (out) {
    // While a field editor is active it holds the typed text, which the field's own value may not
    // have yet. The field's value is used when there is no editor.
    const appkit::FieldEditor* editor = field->CurrentEditor();
    *out = editor ? editor->Text() : field->StringValue();
  }
  return true;
}

void LCocoaListViewManager::setItemEditString(const char* text, int row, int displayColumn) {
  appkit::TextField* field = EditedField(existingCellView(row, displayColumn));
  if (!field)
    return;
  // Writes to the same place getItemEditString reads from, so a text set here is what the next
  // read returns.
  if (appkit::FieldEditor* editor = field->CurrentEditor())
    editor->SetText(text ? text : "");
  else
    field->SetStringValue(text ? text : "");
}

// Changes this one cell in the model and requests no reload. An invalid row or column is ignored.
void LCocoaListViewManager::setItemData(uint64_t data, int row, int column) {
  if (LCocoaListViewRowModel* model = rowAtIndex(row);
      model && column >= 0 && column < dataColumnCount())
    model->setData(data, arrColumnIDs[static_cast<size_t>(column)]);
}

uint64_t LCocoaListViewManager::getItemData(int row, int column) const {
  LCocoaListViewRowModel* model = rowAtIndex(row);
  // An invalid row or column gives 0, which is also a value a cell can hold, so the result alone
  // does not prove that the cell exists.
  if (!model || column < 0 || column >= dataColumnCount())
    return 0;
  return model->dataForColumn(arrColumnIDs[static_cast<size_t>(column)]);
}

void LCocoaListViewManager::setItemImage(int image, int row, int column, bool alternateImage) {
  LCocoaListViewRowModel* model = rowAtIndex(row);
  // The image range is tested here as well as in setImageForRow, so a bad index returns before the
  // reload below.
  if (!model || column < 0 || column >= dataColumnCount() || image < 0 ||
      static_cast<size_t>(image) >= arrImages.size())
    return;
  setImageForRow(model, arrColumnIDs[static_cast<size_t>(column)], image, alternateImage);
  // Reloads just this cell, using its display column. Without a list view the model still keeps
  // the image.
  if (listView_)
    listView_->ReloadDataForRowIndexes({row}, {displayColumnOfDataColumn(column)});
}

int LCocoaListViewManager::getItemImage(int row, int column, bool /*alternateImage*/) const {
  LCocoaListViewRowModel* model = rowAtIndex(row);
  if (!model || column < 0 || column >= dataColumnCount())
    return -1;
  const std::shared_ptr<const gfx::Image> image =
      model->imageForColumn(arrColumnIDs[static_cast<size_t>(column)]);
  if (!image)
    return -1;
  // Compares pointers, not pixels, undoing setImageForRow: a cell given arrImages[2] returns 2. If
  // the same image is listed twice the lower index is returned, and an image no longer in
  // arrImages gives -1.
  const auto found = std::find(arrImages.begin(), arrImages.end(), image);
  return found == arrImages.end() ? -1 : static_cast<int>(found - arrImages.begin());
}
