#pragma once

// Whether the calling thread is inside a device's render or input callback. The back ends mark
// every callback with a RenderScope, so code that may run only there (it must not wait or
// allocate, and it touches state the owner leaves alone while the unit runs) can check where it
// runs. A virtual device renders on the thread that moves its clock, so the mark is per callback,
// not per thread. Cheap: one thread-local flag.
namespace coreaudio {

[[nodiscard]] bool OnRenderThread();

class RenderScope {
 public:
  RenderScope();
  ~RenderScope();
  RenderScope(const RenderScope&) = delete;
  RenderScope& operator=(const RenderScope&) = delete;

 private:
  bool outer_;
};

}  // namespace coreaudio
