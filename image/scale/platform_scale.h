#pragma once

class LImageBuffer;

// The platform's scaling of whole pictures (platform/graphics/image_scale.h), tried before the
// other scalers: each fills `destination`, which keeps its format and size (memory is made when it
// has none), with all of `source` resampled. Any thread, for buffers it alone uses.

// Both buffers of format 0 (BGRA); false for any other format or a plane too small for its rows.
[[nodiscard]] bool ScaleARGB8888(LImageBuffer& destination, const LImageBuffer& source);
// Both buffers of format 9, or both of format 10 (planar 4:2:0): luma, then U and V at their chroma
// sizes; false as above, or as soon as one plane fails.
[[nodiscard]] bool ScalePlanarYUV(LImageBuffer& destination, const LImageBuffer& source);
