#pragma once

#include "platform/appkit/view.h"

namespace appkit {

class ImageView;
class TextField;

// A cell view of a table with an image view and a text field among its subviews, which the
// table's client names here (not owned: the cell view's subviews hold them). Main thread.
class TableCellView : public View {
 public:
  explicit TableCellView(const gfx::Rect& frame = gfx::Rect()) : View(frame) {}
  const char* ClassName() const override { return "TableCellView"; }

  ImageView* GetImageView() const { return imageView_; }
  void SetImageView(ImageView* imageView) { imageView_ = imageView; }
  TextField* GetTextField() const { return textField_; }
  void SetTextField(TextField* textField) { textField_ = textField; }

  bool IsFlipped() const override { return true; }

 private:
  ImageView* imageView_ = nullptr;
  TextField* textField_ = nullptr;
};

}  // namespace appkit
