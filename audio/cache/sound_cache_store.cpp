// Filling a cache entry from a source.
#include "audio/cache/render_stream_to_sink.h"
#include "audio/cache/sound_cache.h"
#include "audio/cache/sound_cache_sink.h"
#include "audio/stream/sound_sink.h"

namespace {

constexpr char kStoreTitle[] = "Process Audio";

// frames x channels x 4 + the reserve, saturating instead of wrapping.
uint64_t BytesNeeded(int64_t frames, uint32_t channels) {
  const uint64_t reserve = LSoundCache::kStoreReserveBytes;
  if (frames <= 0)
    return reserve;
  const uint64_t frameBytes = static_cast<uint64_t>(channels) * sizeof(float);
  const uint64_t limit = (UINT64_MAX - reserve) / frameBytes;
  if (static_cast<uint64_t>(frames) > limit)
    return UINT64_MAX;
  return static_cast<uint64_t>(frames) * frameBytes + reserve;
}

}  // namespace

int LSoundCache::StoreSource(LWaitInterface* wait,
                             const LSoundSource& source,
                             uint16_t id,
                             int64_t* outFrames) {
  // An id that names no entry would have nowhere to go, and a failure must not look like a store.
  if (id > kCacheMaxEntryId)
    return 2;
  if (FreeSpace() < BytesNeeded(source->GetLength(), source.GetChannels()))
    return 2;

  AddRef(id);
  int result = 2;
  {
    LSoundSink sink = LSoundSink::Adopt(
        new LSoundCacheSink(source.GetRate(), source.GetChannels(), id, outFrames));
    if (!sink->HasError()) {
      RenderStreamParams params;
      params.title = kStoreTitle;
      params.source = source;
      params.sink = sink;
      params.clip = 1;
      result = RenderStreamToSink(wait, params);
    }
    // The entry is closed (its description written) before the outcome is known: an entry whose
    // writing or closing failed is never reported as stored.
    const bool closed = FinishSink(sink);
    if (result == 0 && !closed)
      result = 2;
  }
  Release(id);
  return result;
}
