#pragma once

#include "image/format/yuv_matrix.h"

class LImageBuffer;

// Rewrites the samples of a planar 4:2:0 picture (formats 9 and 10, in their own range) made with
// its own resolved matrix into those of `to`, the same colours as the other matrix writes them,
// and tags the picture with `to`. Grey stays exactly as it is: chroma takes only chroma, and luma
// gains a part of its block's chroma. True when done or nothing was to be done (the matrices
// agree); false for another format or a picture without memory.
bool ChangeYuvMatrix(LImageBuffer& image, YuvMatrix to);

// `image` with samples of `matrix`: itself when they are so already or it is no planar 4:2:0
// picture, else its copy in `scratch` rewritten with ChangeYuvMatrix; null when the copy fails.
const LImageBuffer* InYuvMatrix(const LImageBuffer& image, YuvMatrix matrix, LImageBuffer* scratch);
