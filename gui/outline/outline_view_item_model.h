#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics/image.h"

// One cell of an outline view's row: its text, its image (and the image shown instead while the
// row is selected), whether the cell has an image slot, and a value of the caller's that the view
// never interprets. Owned by the row model that hands it out; main thread only.
class LCocoaOutlineViewItemModel {
 public:
  const std::string& text() const { return _text; }
  void setText(std::string text) { _text = std::move(text); }
  const std::shared_ptr<const gfx::Image>& image() const { return _image; }
  void setImage(std::shared_ptr<const gfx::Image> image) { _image = std::move(image); }
  const std::shared_ptr<const gfx::Image>& selectedImage() const { return _selectedImage; }
  void setSelectedImage(std::shared_ptr<const gfx::Image> image) {
    _selectedImage = std::move(image);
  }
  bool canShowImage() const { return _canShowImage; }
  void setCanShowImage(bool canShowImage) { _canShowImage = canShowImage; }
  uint64_t data() const { return _data; }
  void setData(uint64_t data) { _data = data; }

 private:
  bool _canShowImage = false;
  std::string _text;
  std::shared_ptr<const gfx::Image> _image;
  std::shared_ptr<const gfx::Image> _selectedImage;
  uint64_t _data = 0;
};
