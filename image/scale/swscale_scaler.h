#pragma once

#include <cstdint>

class LImageBuffer;
struct SwsContext;

// A swscale context kept by one caller across frames (so that only the first frame pays for
// making it), together with the shape it was made for; a scale of another shape replaces it. The
// caller owns the cache, uses it from one thread and frees the context with it.
class SwscaleContextCache {
 public:
  SwscaleContextCache() = default;
  SwscaleContextCache(const SwscaleContextCache&) = delete;
  SwscaleContextCache& operator=(const SwscaleContextCache&) = delete;
  ~SwscaleContextCache() { Reset(); }

  bool IsEmpty() const { return context_ == nullptr; }
  const SwsContext* Get() const { return context_; }
  // Frees the context.
  void Reset();

 private:
  friend bool ScaleWithSwscale(LImageBuffer&, const LImageBuffer&, int, SwscaleContextCache*);

  SwsContext* context_ = nullptr;
  int64_t key_[6] = {};  // source and destination size, pixel format, flags
};

// Scales between two buffers of the same YUV format (8-11) with FFmpeg's swscale and `flags`
// (SWS_*), over the whole source. The context comes from `cache` when it holds one of this shape;
// otherwise a new one is made, kept in `cache` (when given) or freed at the end. False for other
// or differing formats, a destination without pixels, planes too small for their pictures, or a
// missing swscale library or entry point.
[[nodiscard]] bool ScaleWithSwscale(LImageBuffer& destination,
                                    const LImageBuffer& source,
                                    int flags,
                                    SwscaleContextCache* cache);

// Two pictures of format 9, or of format 10, through the platform's scaler (ScalePlanarYUV);
// otherwise, or when that fails, ScaleWithSwscale with swscale's bilinear and bicubic filters.
[[nodiscard]] bool ScaleBilinear(LImageBuffer& destination,
                                 const LImageBuffer& source,
                                 SwscaleContextCache* cache);
[[nodiscard]] bool ScaleBicubic(LImageBuffer& destination,
                                const LImageBuffer& source,
                                SwscaleContextCache* cache);
