/*
 * Draws a file type's icon into a new image: first the filled page, then its outline with the
 * fold, and last the label, so that the text lies on top.
 */
#include "platform/appkit/file_type_icon.h"

#include <algorithm>
#include <cctype>

#include "platform/graphics/canvas.h"
#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"

namespace appkit {

gfx::Image IconForFileType(const std::string& extension, int sizePx) {
  const double s = sizePx > 0 ? sizePx : 32;
  gfx::Image icon = gfx::Image::Create(static_cast<int>(s), static_cast<int>(s));
  // Without pixels there is nothing to draw on, so the empty image goes back to the caller.
  if (icon.IsEmpty())
    return icon;
  gfx::Canvas canvas(icon);
  // The page: 3/4 of the width, its top-right corner folded.
  const double left = s * 0.125, right = s * 0.875, top = 0.5, bottom = s - 0.5;
  // At size 32 the page spans 4 to 28 across and the fold is 8 wide.
  const double fold = s * 0.25;
  auto addPage = [&] {
    canvas.BeginPath();
    canvas.MoveTo({left, top});
    canvas.LineTo({right - fold, top});
    canvas.LineTo({right, top + fold});
    canvas.LineTo({right, bottom});
    canvas.LineTo({left, bottom});
    canvas.ClosePath();
  };
  addPage();
  canvas.SetFillColor(gfx::Color::FromRgba8(255, 255, 255));
  canvas.FillPath();
  // The path is built anew because the fold's lines belong to the outline only, not to the fill.
  addPage();
  canvas.MoveTo({right - fold, top});
  canvas.LineTo({right - fold, top + fold});
  canvas.LineTo({right, top + fold});
  canvas.SetStrokeColor(gfx::Color::FromRgba8(128, 128, 128));
  canvas.SetLineWidth(1);
  canvas.StrokePath();

  std::string label = extension.size() && extension[0] == '.' ? extension.substr(1) : extension;
  // ".tar.gz" loses its first dot, is cut to "tar." and shows as "TAR.".
  label = label.substr(0, 4);
  std::transform(label.begin(), label.end(), label.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (!label.empty()) {
    gfx::TextLayout layout(label, gfx::Font::BoldSystemFont(std::max(6.0, s * 0.22)));
    layout.SetWidth(right - left);
    layout.SetAlignment(gfx::TextAlignment::kCenter);
    layout.SetLineBreakMode(gfx::LineBreakMode::kClip);
    const double height = layout.Measure().height;
    // Centres the text between the fold's lower edge and the bottom: around 20 at size 32.
    canvas.DrawText(layout, {left, (s + fold - height) / 2}, gfx::Color::FromRgba8(40, 80, 160));
  }
  return icon;
}

}  // namespace appkit
