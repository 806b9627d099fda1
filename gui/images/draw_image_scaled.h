#pragma once

class LGuiImage;
class LPaintContext;

// Draws the part (sourceX, sourceY, sourceWidth, sourceHeight) of `image` (in its pixels) into
// the rectangle (x, y, width, height) of the context's canvas, stretched to fill it; the whole
// image when the part is all of it. Nothing without a canvas.
void DrawImageScaled(const LGuiImage& image,
                     LPaintContext& context,
                     double x,
                     double y,
                     double width,
                     double height,
                     double sourceX,
                     double sourceY,
                     double sourceWidth,
                     double sourceHeight);
