// Camera RAW decoding, which can take long, moved off the main thread: a worker runs the decoder
// with a relay that answers waits and stops on the worker and posts every report to the main
// thread, where it is carried out on the caller's reporter.
#include <pthread.h>

#include <atomic>

#include "core/threads/queued_notify_data_handler.h"
#include "core/threads/signal_object.h"
#include "core/threads/thread.h"
#include "core/threads/wait_notify_forwarder.h"
#include "image/codecs/platform_codecs.h"
#include "platform/runloop/run_loop.h"

namespace {

ImageResult DecodeRawDirectly(LWaitInterface* wait, ImageDecodeRequest* request) {
  return DecodeImageWithImageIO(wait, request, true);
}

std::atomic<RawDecoderForWorker> g_rawDecoder{DecodeRawDirectly};

class RawDecodeWorker : public LThread, public LQueuedNotifyDataHandler {
 public:
  RawDecodeWorker(LWaitInterface* caller, ImageDecodeRequest* request)
      : caller_(caller), request_(request), decoder_(g_rawDecoder.load()) {}
  ~RawDecodeWorker() override { StopAndWait(); }

  void Run() override {
    WaitNotifyForwarder relay(this, this);
    result_ = decoder_(&relay, request_);
    relay.Detach();
    done_.Set();
  }

  // Main thread: reports posted by the relay, dropped once a stop was asked for.
  void OnNotifyData(int code, const void* bytes, uint64_t length) override {
    if (!stopAsked_)
      WaitNotifyForwarder::Deliver(caller_, code, bytes, length);
  }

  ImageResult Decode() {
    Start(LThread::GetThreadPriority(pthread_self()));
    if (!IsStarted() && !done_.IsSet())
      return ImageResult::kFailed;
    while (!done_.IsSet()) {
      if (caller_->WaitFd(done_) == kWaitCancelled && !done_.IsSet()) {
        stopAsked_ = true;
        RequestStop();
        caller_->SetStatusText("Waiting for the process to stop", 0);
        while (!done_.IsSet()) {
          (void)caller_->IsCancelled();  // keeps the caller's window answering
          done_.Wait(10);
        }
        StopAndWait();
        return ImageResult::kCancelled;
      }
      done_.Wait(10);  // a wait that answered early: the worker goes on
    }
    StopAndWait();
    return result_;
  }

 private:
  LWaitInterface* caller_;
  ImageDecodeRequest* request_;
  RawDecoderForWorker decoder_;
  LSignalObject done_;
  ImageResult result_ = ImageResult::kFailed;
  bool stopAsked_ = false;
};

}  // namespace

void SetRawDecoderForTesting(RawDecoderForWorker decoder) {
  g_rawDecoder = decoder ? decoder : DecodeRawDirectly;
}

ImageResult DecodeRawImage(LWaitInterface* wait, ImageDecodeRequest* request) {
  CodecProgress(wait).Decoding("RAW");
  if (!wait || !runloop::IsMainThread())
    return g_rawDecoder.load()(wait, request);
  RawDecodeWorker worker(wait, request);
  const ImageResult result = worker.Decode();
  worker.DestroyNotify();
  return result;
}
