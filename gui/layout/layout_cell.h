#pragma once

#include <memory>
#include <vector>

class LWindow;

// Unlimited size and "the rest of the table" span.
inline constexpr int kLayoutUnlimited = 0x7fffffff;

// One element of a layout: a control, a spacer, a nested table or an alternative. Sizes are
// pixels of the owner window; weights share out extra space; alignment 0 left/top, 1 centre,
// 2 right/bottom. Cells of a row form an intrusive list through `next`, which owns the rest of
// the row. Main thread only, like the windows whose controls they place.
class LGUILayoutCell {
 public:
  LGUILayoutCell() = default;
  virtual ~LGUILayoutCell();
  LGUILayoutCell& operator=(const LGUILayoutCell&) = delete;

  // Measures at the widest scale.
  void MeasureFull() { Measure(2.0); }
  // Measures the cell at a layout scale (0.3 .. 2.0): fills `width`, `height`, the weights and
  // `nextScale`. Plain cells keep their given size.
  virtual void Measure(double /*scale*/) {}
  // The height the cell needs when it is given `width` (wrapping content grows as it narrows).
  virtual int HeightForWidth(int /*width*/) { return height; }
  // Places the cell's content in the rectangle (pixels of the owner's content view).
  virtual void Arrange(LWindow* /*owner*/, int /*x*/, int /*y*/, int /*w*/, int /*h*/) {}
  virtual void Show(LWindow* /*owner*/, bool /*show*/) {}
  // True when the cell is, or holds, the control cell with this id.
  virtual bool ContainsControl(int /*id*/) const { return false; }
  // The first cell inside this one whose id is `id` (nested tables and alternatives search).
  virtual LGUILayoutCell* FindCell(int /*id*/) { return nullptr; }
  // The control id; -1 for tables and spacers.
  virtual int GetId() const { return -1; }
  virtual void CollectCellsWithId(int /*id*/, std::vector<LGUILayoutCell*>* /*out*/) {}
  virtual void CollectIds(std::vector<int>* /*out*/) const {}
  virtual std::unique_ptr<LGUILayoutCell> Clone() const = 0;

  int width = 0, height = 0;
  int hweight = 100, vweight = 100;
  int halign = 1, valign = 1;
  int colspan = 1, rowspan = 1;
  int maxWidth = kLayoutUnlimited, maxHeight = kLayoutUnlimited;
  std::unique_ptr<LGUILayoutCell> next;
  // The largest scale below the one last measured at which this cell's layout would change.
  double nextScale = 2.0;
  bool isRoot = true;
  bool visible = true;

 protected:
  // Copies the record, not the row link.
  LGUILayoutCell(const LGUILayoutCell& other);
  // Copies the record fields (sizes, weights, alignment, spans, maxima, scale, flags).
  void CopyRecord(const LGUILayoutCell& other);
};

// Places `cell` in a slot: a cell that stretches (non-zero weight) is as large as its maximum,
// one that does not keeps its size; when the slot is larger the cell is aligned in it, otherwise
// it takes the slot. Stores the size given in *placedW / *placedH.
void PlaceLayoutCell(LGUILayoutCell& cell,
                     LWindow* owner,
                     int x,
                     int y,
                     int w,
                     int h,
                     int* placedW,
                     int* placedH);

// Empty space of a given size.
class LGUILayoutSpacer : public LGUILayoutCell {
 public:
  LGUILayoutSpacer() = default;
  std::unique_ptr<LGUILayoutCell> Clone() const override;
};

// Stands for the owner's control with `id`: places and shows it.
class LGUILayoutControlCell : public LGUILayoutCell {
 public:
  explicit LGUILayoutControlCell(int id) : id_(id) {}
  void Arrange(LWindow* owner, int x, int y, int w, int h) override;
  void Show(LWindow* owner, bool show) override;
  bool ContainsControl(int id) const override { return id == id_; }
  int GetId() const override { return id_; }
  void CollectCellsWithId(int id, std::vector<LGUILayoutCell*>* out) override;
  void CollectIds(std::vector<int>* out) const override { out->push_back(id_); }
  std::unique_ptr<LGUILayoutCell> Clone() const override;

 private:
  int id_;
};

// A control of one line of text (field, pop-up, check box): placed one pixel down at the
// standard control height, whatever the slot's height.
class LGUILayoutSingleLineCell : public LGUILayoutControlCell {
 public:
  explicit LGUILayoutSingleLineCell(int id) : LGUILayoutControlCell(id) {}
  void Arrange(LWindow* owner, int x, int y, int w, int h) override;
  std::unique_ptr<LGUILayoutCell> Clone() const override;
};

// Picks one of two layouts by scale: `narrow` at or below `alternativeScale`, `wide` above. Owns
// both; without both it measures, places and shows nothing.
class LGUILayoutAlternativeCell : public LGUILayoutCell {
 public:
  LGUILayoutAlternativeCell(std::unique_ptr<LGUILayoutCell> wide,
                            std::unique_ptr<LGUILayoutCell> narrow,
                            double alternativeScale);
  void Measure(double scale) override;
  int HeightForWidth(int width) override;
  void Arrange(LWindow* owner, int x, int y, int w, int h) override;
  void Show(LWindow* owner, bool show) override;
  bool ContainsControl(int id) const override;
  LGUILayoutCell* FindCell(int id) override;
  void CollectCellsWithId(int id, std::vector<LGUILayoutCell*>* out) override;
  void CollectIds(std::vector<int>* out) const override;
  std::unique_ptr<LGUILayoutCell> Clone() const override;

  LGUILayoutCell* Current() const { return useNarrow ? narrow.get() : wide.get(); }

  std::unique_ptr<LGUILayoutCell> wide;
  std::unique_ptr<LGUILayoutCell> narrow;
  double alternativeScale;
  bool useNarrow = false;
  bool measured = false;
};

// Surrounds its content with fixed margins (pixels).
class LGUILayoutMarginCell : public LGUILayoutCell {
 public:
  LGUILayoutMarginCell(std::unique_ptr<LGUILayoutCell> content,
                       int left,
                       int top,
                       int right,
                       int bottom);
  void Measure(double scale) override;
  int HeightForWidth(int width) override;
  void Arrange(LWindow* owner, int x, int y, int w, int h) override;
  void Show(LWindow* owner, bool show) override;
  bool ContainsControl(int id) const override { return content->ContainsControl(id); }
  LGUILayoutCell* FindCell(int id) override;
  void CollectCellsWithId(int id, std::vector<LGUILayoutCell*>* out) override;
  void CollectIds(std::vector<int>* out) const override { content->CollectIds(out); }
  std::unique_ptr<LGUILayoutCell> Clone() const override;

  LGUILayoutCell* Content() const { return content.get(); }

 private:
  std::unique_ptr<LGUILayoutCell> content;
  int left_, top_, right_, bottom_;
};
