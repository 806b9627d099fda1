/*
 * Maps a source's time line to a playback rate. The rate is rounded to a fraction b / a on the
 * audio stretcher's step, and times are mapped through that fraction in both directions, so
 * picture and sound keep the same rounding. Forward reads pass frames on or put a blend between
 * two neighbours. Negative rates decode a chunk forwards, reverse it in `cache_` and hand it out
 * while `position_` falls towards 0. Seek and Query translate between output and source time.
 */
#include "video/filters/video_rate_filter.h"

#include <cmath>
#include <limits>

#include "audio/effects/fft.h"
#include "core/memory/memory.h"
#include "core/threads/default_wait.h"

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr int64_t kHundredMiB = 104857600;

}  // namespace

RateFraction RateToFraction(int32_t sampleRateHz, double rate) {
  if (sampleRateHz < 1)
    return {};
  const uint64_t s = uint64_t(sampleRateHz) / 32;
  const int64_t fftSize = int64_t(1) << FftOrderForSize(s);
  // With an FFT size of 2048, a is 256 and a rate of 1.5 gives b = 384. A rate of 0.001 rounds to
  // b = 0, so users of the fraction must check b before dividing by it.
  RateFraction fraction;
  fraction.a = fftSize / 8;
  fraction.b = int64_t(std::floor(std::fabs(rate) * double(fraction.a) + 0.5));
  return fraction;
}

int64_t ScaleByRationalRate(int64_t valueMs, int32_t sampleRateHz, double rate) {
  if (valueMs == kVideoLengthUnknown)
    return kVideoLengthUnknown;
  if (std::fabs(rate) <= kEpsilon)
    rate = 1.0;
  const RateFraction f = RateToFraction(sampleRateHz, rate);
  // b is 0 for a sample rate below 1 and for a rate too small for the step; the plain rate then
  // takes over.
  if (f.b == 0)
    return int64_t(double(valueMs) / std::fabs(rate));
  // The product can exceed 64 bits although the result fits, so it is formed in 128 bits and
  // checked after the division. For 10000 ms with a = 256 and b = 384 the result is 6666; one that
  // does not fit gives -1.
  const __int128 scaled = __int128(valueMs) * f.a / f.b;
  if (scaled > std::numeric_limits<int64_t>::max() || scaled < std::numeric_limits<int64_t>::min())
    return -1;
  return int64_t(scaled);
}

LVideoSource LVideoSource::MakeRateFilter(const LVideoSource& source,
                                          bool blend,
                                          int32_t sampleRateHz,
                                          double rate) {
  return LVideoSource::Make<LVideoRateFilter>(source, std::fabs(rate) < 1.0 && blend, sampleRateHz,
                                              rate);
}

LVideoRateFilter::LVideoRateFilter(const LVideoSource& source,
                                   bool blend,
                                   int32_t sampleRateHz,
                                   double rate)
    : LVideoSourceFilter(source) {
  sourceLength_ = length_;
  // Starting at the end, with `chunkStart_` beyond it, makes the first backward read load a chunk.
  position_ = sourceLength_;
  chunkStart_ = sourceLength_ + 1;
  rate_ = std::fabs(rate) <= kEpsilon ? 1.0 : rate;
  // Negative rates pass this comparison too, but ReadFrame branches to the backward path before it
  // looks at `blend_`.
  blend_ = blend && rate_ <= 0.6;
  if (rate_ < 0) {
    if (std::fabs(frameRate_) <= kEpsilon)
      frameRate_ = std::fabs(nominalFrameRate_) > kEpsilon ? nominalFrameRate_ : 30.0;
    chunkLength_ = uint32_t(120000.0 / frameRate_);
    const uint64_t framesPerChunk = uint64_t(double(chunkLength_) * frameRate_ / 1000.0);
    // The bytes of a 120-frame chunk plus 100 MiB; ReadBackwards loads chunks that long only with
    // more memory available than this.
    memoryThreshold_ = framesPerChunk * ImageByteSize(format_) + kHundredMiB;
  }
  const RateFraction f = RateToFraction(sampleRateHz, rate_);
  stepSource_ = f.a;
  stepOutput_ = f.b;
  length_ = ScaleByRationalRate(sourceLength_, sampleRateHz, rate_);
}

LVideoRateFilter::~LVideoRateFilter() {
  ClearCache();
}

int64_t LVideoRateFilter::MapToOutputTime(int64_t sourceMs) const {
  if (stepOutput_ < 1) {
    if (rate_ < 0)
      return int64_t(double(sourceLength_ - sourceMs) / std::fabs(rate_));
    return int64_t(double(sourceMs) / rate_);
  }
  // Backwards, output time counts from the source's end: with length 10000, a = 256 and b = 512,
  // source time 9000 maps to 1000 x 256 / 512 = 500.
  if (rate_ < 0)
    return (sourceLength_ - sourceMs) * stepSource_ / stepOutput_;
  return sourceMs * stepSource_ / stepOutput_;
}

// With a = 256 and b = 384, source time 40 maps to output 26. Going back, (27 x 384 + 255) / 256 -
// 1 = 40 finds the frame again, where 26 x 384 / 256 = 39 would fall just before it.
int64_t LVideoRateFilter::MapToSourceTime(int64_t outputMs) const {
  if (stepOutput_ < 1) {
    if (rate_ < 0)
      return int64_t(rate_ * double(outputMs) + double(sourceLength_));
    return int64_t(rate_ * double(outputMs));
  }
  if (rate_ < 0)
    return sourceLength_ - outputMs * stepOutput_ / stepSource_;
  // The last source time whose output time (rounded down) is `outputMs`: a move to the output time
  // of a frame lands on that frame, never a millisecond before it.
  if (outputMs >= 0)
    return ((outputMs + 1) * stepOutput_ + stepSource_ - 1) / stepSource_ - 1;
  return outputMs * stepOutput_ / stepSource_;
}

bool LVideoRateFilter::ReadFrame(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs) {
  if (std::fabs(rate_ - 1.0) <= kEpsilon)
    return Source().Get()->ReadFrame(owner, frame, limitMs);
  if (rate_ <= 0)
    return ReadBackwards(frame);
  if (blend_)
    return ReadBlended(owner, frame, limitMs);
  if (!LVideoSourceFilter::ReadFrame(owner, frame, limitMs))
    return false;
  frame->time = MapToOutputTime(frame->time);
  return true;
}

bool LVideoRateFilter::ReadBackwards(VideoFrame* frame) {
  if (position_ <= 0)
    return false;
  // `position_` is the source time of the last frame handed out, or the target of a seek. Once it
  // reaches the chunk's start, no earlier frame is left in the cache.
  if (position_ <= chunkStart_) {
    const int64_t available = GetAvailableMemory();
    int64_t chunk = 0;
    // Memory decides the chunk: about one frame when it is short, 120 frames when it is plentiful,
    // 60 in between. At 30 frames a second that is 33, 4000 or 2000 ms.
    if (available <= kHundredMiB)
      chunk = std::fabs(frameRate_) <= kEpsilon ? 0 : int64_t(1000.0 / frameRate_ + 0.5);
    else if (uint64_t(available) > memoryThreshold_)
      chunk = int64_t(120000.0 / frameRate_);
    else
      chunk = int64_t(60000.0 / frameRate_);
    chunkLength_ = uint32_t(chunk);
    chunkEnd_ = position_;
    chunkStart_ = position_ - chunk > 0 ? position_ - chunk : 0;
    if (!LoadChunk())
      return false;
  }
  while (cache_) {
    std::unique_ptr<Node> node = std::move(cache_);
    cache_ = std::move(node->next);
    // A chunk kept across a seek to an earlier time still holds frames at or after the target;
    // they are dropped here.
    if (node->frame.time >= position_)
      continue;
    if (!frame->image.MoveFrom(node->frame.image))
      return false;
    frame->tag = node->frame.tag;
    // Uses `position_` before it moves on. With length 120 at rate -1, the frame at 80 gets time 0
    // and the frame at 40 gets time 40.
    frame->time = int64_t(double(sourceLength_ - position_) / std::fabs(rate_));
    position_ = node->frame.time;
    return true;
  }
  return false;
}

bool LVideoRateFilter::LoadChunk() {
  ClearCache();
  if (!Source().Get()->Seek(chunkStart_))
    return false;
  LDefaultWait wait;
  Node* tail = nullptr;
  for (;;) {
    auto node = std::make_unique<Node>();
    if (!LVideoSourceFilter::ReadFrame(&wait, &node->frame, 0xFFFFFFFFu))
      break;
    // The test of `cache_` keeps the first decoded frame even when it lies at or past the chunk's
    // end.
    if (node->frame.time >= chunkEnd_ && cache_)
      break;
    const LImageBufferStore* store = node->frame.image.GetStore();
    if (!store->IsTransferable()) {
      // The decoder's planes change with its next picture: the cache keeps its own copy.
      LImageBuffer own;
      if (!own.CopyFrom(node->frame.image)) {
        ClearCache();
        return false;
      }
      node->frame.image.MakeEmpty();
      (void)node->frame.image.MoveFrom(own);
    }
    // The raw pointer outlives the move of `node` and lets the next frame be appended without
    // walking the list.
    Node* added = node.get();
    if (tail)
      tail->next = std::move(node);
    else
      cache_ = std::move(node);
    tail = added;
  }
  // A load without frames still succeeds; the read that asked for it then finds no node and
  // returns false.
  if (!cache_)
    return true;
  // The first frame decoded need not lie at the time asked for. Its real time becomes the start,
  // so that the next chunk is loaded once this frame has been handed out.
  chunkStart_ = cache_->frame.time;
  // Relinks the nodes from the front, without copying images: 0, 40, 80 becomes 80, 40, 0.
  std::unique_ptr<Node> reversed;
  while (cache_) {
    std::unique_ptr<Node> node = std::move(cache_);
    cache_ = std::move(node->next);
    node->next = std::move(reversed);
    reversed = std::move(node);
  }
  cache_ = std::move(reversed);
  return true;
}

// Works in cycles of three reads: the first passes a frame on and keeps a copy, the second reads
// its neighbour and returns the blend, the third hands out that neighbour. Source frames at 0 and
// 40 thus come out at 0, 20 and 40 before mapping.
bool LVideoRateFilter::ReadBlended(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs) {
  if (pending_.image.IsValid()) {
    if (!frame->image.MoveFrom(pending_.image))
      return false;
    frame->tag = pending_.tag;
    frame->time = MapToOutputTime(pending_.time);
    pending_.time = 0;
    pending_.tag = 0;
    return true;
  }
  if (previous_.image.IsValid()) {
    if (!LVideoSourceFilter::ReadFrame(owner, &pending_, limitMs))
      return false;
    // This image must last until the next read, after the blend has gone out, so one whose store
    // cannot be handed over is copied.
    if (!pending_.image.GetStore()->IsTransferable()) {
      LImageBuffer own;
      if (!own.CopyFrom(pending_.image))
        return false;
      pending_.image.MakeEmpty();
      (void)pending_.image.MoveFrom(own);
    }
    LImageBuffer blended;
    blended.AllocateLikeDefault(pending_.image.GetFormat());
    if (!blended.IsValid() ||
        blended.Blend(previous_.image, pending_.image, 0.5f) != ImageResult::kDone)
      return false;
    (void)frame->image.MoveFrom(blended);
    frame->tag = pending_.tag;
    frame->time = MapToOutputTime((pending_.time - previous_.time) / 2 + previous_.time);
    // Ends the pair: the next read delivers `pending_`, and the one after it starts a new pair.
    Empty(&previous_);
    return true;
  }
  if (!LVideoSourceFilter::ReadFrame(owner, frame, limitMs))
    return false;
  if (!previous_.image.CopyFrom(frame->image))
    return false;
  // Kept in source time, because the midpoint of the pair is worked out before it is mapped.
  previous_.time = frame->time;
  previous_.tag = frame->tag;
  frame->time = MapToOutputTime(frame->time);
  return true;
}

bool LVideoRateFilter::Seek(int64_t ms) {
  // Both frames belong to the old position and would otherwise be blended with, or delivered
  // before, the frames at the target.
  Empty(&previous_);
  Empty(&pending_);
  const int64_t target = MapToSourceTime(ms);
  if (rate_ < 0 && KeepsChunkFor(target)) {
    // The frames before the target are decoded already: a player that starts reading where its
    // still frame was read (a wind that starts) goes on from them at once.
    position_ = target;
    return true;
  }
  position_ = target;
  // As in the constructor, a start beyond the end makes the next backward read load a chunk.
  chunkStart_ = sourceLength_ + 1;
  chunkEnd_ = 0;
  if (rate_ < 0) {
    ClearCache();
    // The limit equals `chunkStart_`, so even a target past the end still triggers that load. The
    // source is not moved here, since LoadChunk seeks it.
    if (position_ > sourceLength_ + 1)
      position_ = sourceLength_ + 1;
  } else {
    (void)Source().Get()->Seek(position_);
  }
  return true;
}

bool LVideoRateFilter::Query(int32_t id, void* data) {
  if (id == kVideoQueryKeyFrame)
    return false;  // its time line or its next frame is not the source's
  if (id != kVideoQueryNextFrameTime || !data)
    return LVideoSourceFilter::Query(id, data);
  if (!LVideoSourceFilter::Query(id, data))
    return false;
  auto* query = static_cast<FrameTimeQuery*>(data);
  // The wrapped source answers on its own time line: at double speed its 40 becomes 20.
  query->time = MapToOutputTime(query->time);
  return true;
}

bool LVideoRateFilter::KeepsChunkFor(int64_t sourceMs) const {
  // The cache's head is its newest frame. The target must lie after it, so that there is a frame
  // to hand out, and not past the chunk's end, where nothing was decoded.
  if (!cache_ || sourceMs <= cache_->frame.time || sourceMs > chunkEnd_)
    return false;
  // Within a frame of the last frame handed out: none of the frames handed out lies before the
  // target but that one, which the target's own frame is.
  const double rate = std::fabs(frameRate_) > kEpsilon ? frameRate_ : nominalFrameRate_;
  // Rounded up so that the span covers a whole frame: 34 ms at 30 frames a second, and 40 ms when
  // no rate is known.
  const int64_t spanMs = rate > kEpsilon ? int64_t(std::ceil(1000.0 / rate)) : 40;
  return sourceMs <= position_ + spanMs;
}

// The assignment releases `next` from the old head before that head is destroyed, so each step
// frees a node without a successor.
void LVideoRateFilter::ClearCache() {
  // Unlinked one node at a time, so that a long cache never recurses through the destructors.
  while (cache_)
    cache_ = std::move(cache_->next);
}

void LVideoRateFilter::Empty(VideoFrame* frame) {
  frame->image.MakeEmpty();
  frame->time = 0;
  frame->tag = 0;
}
