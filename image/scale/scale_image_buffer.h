#pragma once

class LImageBuffer;

// Scales `source` into the whole of `destination`: two BGRA pictures through the platform's scaler
// (ScaleARGB8888); otherwise `source` (a packed picture, formats 0-6) is drawn into `destination`
// (a packed buffer of any size and format) through the canvas, at full opacity over what the
// destination held; the drawn pixels are written back in the destination's format. False when the
// destination cannot be drawn into or the source cannot be drawn.
[[nodiscard]] bool ScaleImageBuffer(LImageBuffer& destination, const LImageBuffer& source);
