/*
 * Measures layout cells, places them in their slots and passes the resulting rectangles on to the
 * owner's controls. Measuring works upwards: an alternative or margin cell measures its content
 * and takes the size, weights and next scale into its own record for its parent to read. Arranging
 * works downwards through PlaceLayoutCell and Arrange until a control cell moves its control.
 * Measure has to run first, because it picks the form of an alternative and fills in the sizes
 * that placement uses.
 */
#include "gui/layout/layout_cell.h"

#include <algorithm>
#include <cmath>

#include "gui/layout/control_placement.h"
#include "gui/window/window.h"

LGUILayoutCell::~LGUILayoutCell() = default;

// The row link stays null, so a clone belongs to no row until it is added to one.
LGUILayoutCell::LGUILayoutCell(const LGUILayoutCell& other) {
  CopyRecord(other);
}

// Clone depends on this list for the container cells, so a new record field must be added here as
// well.
void LGUILayoutCell::CopyRecord(const LGUILayoutCell& other) {
  width = other.width;
  height = other.height;
  hweight = other.hweight;
  vweight = other.vweight;
  halign = other.halign;
  valign = other.valign;
  colspan = other.colspan;
  rowspan = other.rowspan;
  maxWidth = other.maxWidth;
  maxHeight = other.maxHeight;
  nextScale = other.nextScale;
  isRoot = other.isRoot;
  visible = other.visible;
}

namespace {

// One direction of PlaceLayoutCell: returns the offset in the slot and sets *size.
int AlignInSlot(int slot, int weight, int maximum, int minimum, int align, int* size) {
  // In a slot of 100, a cell of weight 0 and size 40 that is centred gets offset 30 and size 40.
  // With a non-zero weight and an unlimited maximum it gets offset 0 and size 100.
  const int wanted = weight != 0 ? maximum : minimum;
  // A fixed cell larger than its slot is cut down to it, so the offsets below cannot be negative.
  if (wanted >= slot) {
    *size = slot;
    return 0;
  }
  *size = wanted;
  // An odd pixel goes to the right or bottom: 5 spare pixels give an offset of 2.
  if (align == 1)
    return (slot - wanted) >> 1;
  if (align == 2)
    return slot - wanted;
  return 0;
}

}  // namespace

void PlaceLayoutCell(LGUILayoutCell& cell,
                     LWindow* owner,
                     int x,
                     int y,
                     int w,
                     int h,
                     int* placedW,
                     int* placedH) {
  int cw = 0, ch = 0;
  const int dx = AlignInSlot(w, cell.hweight, cell.maxWidth, cell.width, cell.halign, &cw);
  const int dy = AlignInSlot(h, cell.vweight, cell.maxHeight, cell.height, cell.valign, &ch);
  *placedW = cw;
  *placedH = ch;
  cell.Arrange(owner, x + dx, y + dy, cw, ch);
}

std::unique_ptr<LGUILayoutCell> LGUILayoutSpacer::Clone() const {
  return std::unique_ptr<LGUILayoutCell>(new LGUILayoutSpacer(*this));
}

void LGUILayoutControlCell::Arrange(LWindow* owner, int x, int y, int w, int h) {
  LayoutMoveControl(owner, id_, x, y, w, h);
}

void LGUILayoutControlCell::Show(LWindow* owner, bool show) {
  LayoutShowControl(owner, id_, show);
}

void LGUILayoutControlCell::CollectCellsWithId(int id, std::vector<LGUILayoutCell*>* out) {
  if (id == id_)
    out->push_back(this);
}

std::unique_ptr<LGUILayoutCell> LGUILayoutControlCell::Clone() const {
  return std::unique_ptr<LGUILayoutCell>(new LGUILayoutControlCell(*this));
}

void LGUILayoutSingleLineCell::Arrange(LWindow* owner, int x, int y, int w, int /*h*/) {
  // A character height of 17 gives 1.23 x 17 = 20.91, so 21 pixels. Without an owner the height is
  // 0.
  const float ch = owner ? owner->charHeightPixels : 0.0f;
  LayoutMoveControl(owner, GetId(), x, y + 1, w, static_cast<int>(std::lround(1.23 * ch)));
}

// The inherited Clone would make a plain control cell, and the copy would lose this class's
// placement.
std::unique_ptr<LGUILayoutCell> LGUILayoutSingleLineCell::Clone() const {
  return std::unique_ptr<LGUILayoutCell>(new LGUILayoutSingleLineCell(*this));
}

LGUILayoutAlternativeCell::LGUILayoutAlternativeCell(std::unique_ptr<LGUILayoutCell> wideCell,
                                                     std::unique_ptr<LGUILayoutCell> narrowCell,
                                                     double scale)
    : wide(std::move(wideCell)), narrow(std::move(narrowCell)), alternativeScale(scale) {
  // The parameters have been moved from by now, so the members are the ones to test.
  if (wide)
    wide->isRoot = false;
  if (narrow)
    narrow->isRoot = false;
}

void LGUILayoutAlternativeCell::Measure(double scale) {
  if (!wide || !narrow)
    return;
  // Until the first Measure the flag is false and the wide form counts as current.
  useNarrow = alternativeScale >= scale;
  LGUILayoutCell* current = Current();
  current->Measure(scale);
  if (current->visible) {
    width = current->width;
    height = current->height;
    hweight = current->hweight;
    vweight = current->vweight;
  } else {
    width = height = hweight = vweight = 0;
  }
  // Reports where the layout next changes on the way down. From scale 2.0 with an alternative
  // scale of 0.3, a wide form that changes at 0.8 gives 0.8; one that reports 0.2 or 2.0 gives
  // 0.3, where the switch to narrow comes first. The narrow form never reports a scale above the
  // one measured.
  if (useNarrow)
    nextScale = std::min(scale, narrow->nextScale);
  else if (scale > wide->nextScale && wide->nextScale > alternativeScale)
    nextScale = wide->nextScale;
  else
    nextScale = alternativeScale;
  measured = true;
}

int LGUILayoutAlternativeCell::HeightForWidth(int w) {
  // For a hidden form this is the 0 that Measure stored.
  if (!wide || !narrow || !Current()->visible)
    return height;
  return Current()->HeightForWidth(w);
}

void LGUILayoutAlternativeCell::Arrange(LWindow* owner, int x, int y, int w, int h) {
  if (wide && narrow && Current()->visible)
    Current()->Arrange(owner, x, y, w, h);
}

void LGUILayoutAlternativeCell::Show(LWindow* owner, bool show) {
  if (wide && narrow)
    Current()->Show(owner, show);
}

bool LGUILayoutAlternativeCell::ContainsControl(int id) const {
  return wide && narrow && Current()->ContainsControl(id);
}

LGUILayoutCell* LGUILayoutAlternativeCell::FindCell(int id) {
  if (!wide || !narrow)
    return nullptr;
  LGUILayoutCell* current = Current();
  // FindCell looks inside a cell but does not test the cell itself, so the container has to
  // compare the id first.
  return current->GetId() == id ? current : current->FindCell(id);
}

// Unlike FindCell and ContainsControl, this searches both forms, so an id used in both yields two
// cells. A change to a control's record can thus reach the form not in use.
void LGUILayoutAlternativeCell::CollectCellsWithId(int id, std::vector<LGUILayoutCell*>* out) {
  if (wide)
    wide->CollectCellsWithId(id, out);
  if (narrow)
    narrow->CollectCellsWithId(id, out);
}

void LGUILayoutAlternativeCell::CollectIds(std::vector<int>* out) const {
  if (wide)
    wide->CollectIds(out);
  if (narrow)
    narrow->CollectIds(out);
}

std::unique_ptr<LGUILayoutCell> LGUILayoutAlternativeCell::Clone() const {
  auto copy = std::make_unique<LGUILayoutAlternativeCell>(
      wide ? wide->Clone() : nullptr, narrow ? narrow->Clone() : nullptr, alternativeScale);
  copy->CopyRecord(*this);
  // These two are not part of the record. Without the flag, a copy of a narrow layout would act as
  // the wide one until measured again.
  copy->useNarrow = useNarrow;
  copy->measured = measured;
  return copy;
}

LGUILayoutMarginCell::LGUILayoutMarginCell(std::unique_ptr<LGUILayoutCell> contentCell,
                                           int left,
                                           int top,
                                           int right,
                                           int bottom)
    : content(std::move(contentCell)), left_(left), top_(top), right_(right), bottom_(bottom) {
  // Content must not be null; the methods of this class use it unchecked.
  content->isRoot = false;
}

void LGUILayoutMarginCell::Measure(double scale) {
  content->Measure(scale);
  // Hidden content still leaves the margins: with 16 on each side, content of 448 by 21 gives 480
  // by 53, and hidden content 32 by 32.
  const bool shown = content->visible;
  width = (shown ? content->width : 0) + left_ + right_;
  height = (shown ? content->height : 0) + top_ + bottom_;
  hweight = shown ? content->hweight : 0;
  vweight = shown ? content->vweight : 0;
  nextScale = content->nextScale;
}

int LGUILayoutMarginCell::HeightForWidth(int w) {
  return content->HeightForWidth(std::max(0, w - left_ - right_)) + top_ + bottom_;
}

void LGUILayoutMarginCell::Arrange(LWindow* owner, int x, int y, int w, int h) {
  if (!content->visible)
    return;
  int placedW = 0, placedH = 0;
  // A slot narrower than the margins gives the content a width of 0: 20 - 32 becomes 0, not -12.
  // The placed size is not needed here.
  PlaceLayoutCell(*content, owner, x + left_, y + top_, std::max(0, w - left_ - right_),
                  std::max(0, h - top_ - bottom_), &placedW, &placedH);
}

void LGUILayoutMarginCell::Show(LWindow* owner, bool show) {
  if (content->visible)
    content->Show(owner, show);
}

LGUILayoutCell* LGUILayoutMarginCell::FindCell(int id) {
  return content->GetId() == id ? content.get() : content->FindCell(id);
}

void LGUILayoutMarginCell::CollectCellsWithId(int id, std::vector<LGUILayoutCell*>* out) {
  content->CollectCellsWithId(id, out);
}

std::unique_ptr<LGUILayoutCell> LGUILayoutMarginCell::Clone() const {
  auto copy =
      std::make_unique<LGUILayoutMarginCell>(content->Clone(), left_, top_, right_, bottom_);
  // Brings over the measured size and the flags, which the constructor does not set from its
  // arguments.
  copy->CopyRecord(*this);
  return copy;
}
