#pragma once

#include <string>

#include "platform/appkit/view.h"
#include "platform/graphics/color.h"

namespace appkit {

// Box types and title positions, numbered as the platform numbers them (border types: view.h).
enum class BoxType : int { kPrimary = 0, kSeparator = 2, kCustom = 4 };
enum class TitlePosition : int { kNoTitle = 0, kAtTop = 2 };

// A box: a custom box with a line border of its own colour and a title on top (or none), or a
// separator line. Its subviews are its content. Main thread only.
class Box : public View {
 public:
  explicit Box(const gfx::Rect& frame = gfx::Rect());
  const char* ClassName() const override { return "Box"; }
  std::string InspectionText() const override { return title_; }

  BoxType GetBoxType() const { return type_; }
  void SetBoxType(BoxType type);
  BorderType GetBorderType() const { return border_; }
  void SetBorderType(BorderType border);
  const gfx::Color& BorderColor() const { return borderColor_; }
  void SetBorderColor(const gfx::Color& color);
  const std::string& Title() const { return title_; }
  void SetTitle(std::string title);
  TitlePosition GetTitlePosition() const { return titlePosition_; }
  void SetTitlePosition(TitlePosition position);

  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;

 protected:
  // Draws the title at the point (top-left, flipped coordinates) in the bold small system font.
  void DrawTitleAt(gfx::Canvas& canvas, gfx::Point topLeft) const;

 private:
  BoxType type_ = BoxType::kPrimary;
  BorderType border_ = BorderType::kLineBorder;
  gfx::Color borderColor_;
  std::string title_;
  TitlePosition titlePosition_ = TitlePosition::kAtTop;
};

}  // namespace appkit
