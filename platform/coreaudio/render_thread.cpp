/*
 * Keeps a thread-local mark that RenderScope sets; its destructor puts back the former value, so
 * nested scopes stay marked.
 */
#include "platform/coreaudio/render_thread.h"

namespace coreaudio {
namespace {
thread_local bool inRenderCallback = false;
}  // namespace

bool OnRenderThread() {
  return inRenderCallback;
}

RenderScope::RenderScope() : outer_(inRenderCallback) {
  inRenderCallback = true;
}

RenderScope::~RenderScope() {
  inRenderCallback = outer_;
}

}  // namespace coreaudio
