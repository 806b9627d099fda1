// The clipboard on a real X server (the replay runs under tests/x11/run.sh; real fuzzing needs
// DISPLAY), both ways. First another client owns CLIPBOARD and answers every conversion from the
// input while the program pastes (the general pasteboard's types and text, read through the X11
// clipboard's reader) and asks whether text is offered: each answer is a segment of the input
// ("\n%%\n" between two): a byte for its type (the target asked for, UTF8_STRING, STRING, ATOM,
// INCR, text/plain;charset=utf-8, another type, or a refusal), a byte for its format, its bytes;
// after an INCR answer the following segments are its steps, and an empty step ends it. Then the
// program owns CLIPBOARD with the input as its text and the other client asks it for the targets
// the input's bytes pick, with or without a property, and takes INCR answers step by step. Text
// pasted is never longer than what was offered in all, and every conversion is answered.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/appkit/pasteboard.h"
#include "platform/runloop/run_loop.h"
#include "platform/x11/x11_clipboard.h"
#include "platform/x11/x11_clipboard_reader.h"
#include "platform/x11/x11_connection.h"
#include "tests/fuzz/fuzz_script.h"

using appkit::Pasteboard;
using appkit::X11Clipboard;
using appkit::X11Connection;

namespace {

// Another client with a window of its own, on its own connection.
struct OtherClient {
  Display* display = XOpenDisplay(nullptr);
  ::Window window = 0;

  OtherClient() {
    if (!display) {
      fprintf(stderr, "x11_clipboard_fuzz needs an X server (DISPLAY)\n");
      abort();
    }
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    XSelectInput(display, window, PropertyChangeMask);
    XSync(display, False);
  }
  Atom A(const char* name) { return XInternAtom(display, name, False); }
  // The next event within `ms`; false when none came.
  bool NextEvent(XEvent* event, int ms) {
    XFlush(display);
    if (!XPending(display)) {
      pollfd fd{ConnectionNumber(display), POLLIN, 0};
      if (poll(&fd, 1, ms) <= 0)
        return false;
    }
    if (!XPending(display))
      return false;
    XNextEvent(display, event);
    return true;
  }
};

// Serves the conversions of CLIPBOARD from `answers` until `stop`; what it offered in all, in
// bytes, goes to `offered`.
void ServeAnswers(OtherClient& other,
                  const std::vector<std::string>& answers,
                  const std::atomic<bool>& stop,
                  size_t* offered) {
  size_t next = 0;
  ::Window incrRequestor = 0;
  Atom incrProperty = None, incrType = None;
  bool incrEnded = true;
  while (!stop) {
    XEvent event;
    if (!other.NextEvent(&event, 5))
      continue;
    if (event.type == PropertyNotify && event.xproperty.window == incrRequestor &&
        event.xproperty.atom == incrProperty && event.xproperty.state == PropertyDelete) {
      // The requestor took a step: the next one, or the empty one that ends the transfer.
      const std::string step = !incrEnded && next < answers.size() ? answers[next++] : "";
      incrEnded = incrEnded || step.empty();
      *offered += step.size();
      XChangeProperty(other.display, incrRequestor, incrProperty, incrType, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(step.data()), int(step.size()));
      if (step.empty() && incrEnded)
        incrRequestor = 0;
      continue;
    }
    if (event.type != SelectionRequest)
      continue;
    const XSelectionRequestEvent& request = event.xselectionrequest;
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    const std::string answer = next < answers.size() ? answers[next++] : std::string();
    const uint8_t kind = answer.size() > 0 ? uint8_t(answer[0]) % 8 : 7;
    const int formats[] = {8, 16, 32};
    const int format = answer.size() > 1 ? formats[uint8_t(answer[1]) % 3] : 8;
    const std::string bytes = answer.size() > 2 ? answer.substr(2) : std::string();
    const Atom types[] = {request.target,
                          other.A("UTF8_STRING"),
                          XA_STRING,
                          XA_ATOM,
                          other.A("INCR"),
                          other.A("text/plain;charset=utf-8"),
                          other.A("COMPOUND_TEXT")};
    if (kind < 7) {
      const Atom type = types[kind];
      if (type == other.A("INCR")) {
        XSelectInput(other.display, request.requestor, PropertyChangeMask);
        const long announced = long(bytes.size());
        XChangeProperty(other.display, request.requestor, request.property, type, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&announced), 1);
        incrRequestor = request.requestor;
        incrProperty = request.property;
        incrType = request.target;
        incrEnded = false;
      } else {
        // Format 32 values are longs in memory: 4 input bytes make one.
        std::vector<long> longs;
        for (size_t i = 0; format == 32 && i + 4 <= bytes.size(); i += 4)
          longs.push_back(long(uint32_t(uint8_t(bytes[i])) | uint32_t(uint8_t(bytes[i + 1])) << 8 |
                               uint32_t(uint8_t(bytes[i + 2])) << 16 |
                               uint32_t(uint8_t(bytes[i + 3])) << 24));
        const int units = format == 32 ? int(longs.size()) : int(bytes.size() * 8 / format);
        const void* values = format == 32 ? static_cast<const void*>(longs.data()) : bytes.data();
        *offered += size_t(units) * size_t(format / 8);
        XChangeProperty(other.display, request.requestor, request.property, type, format,
                        PropModeReplace, static_cast<const unsigned char*>(values), units);
      }
      reply.xselection.property = request.property;
    }
    XSendEvent(other.display, request.requestor, False, NoEventMask, &reply);
  }
}

// The program's connection handles what has come for `ms`.
void Dispatch(X11Connection& connection, int ms) {
  XSync(connection.XDisplay(), False);
  pollfd fd{ConnectionNumber(connection.XDisplay()), POLLIN, 0};
  (void)poll(&fd, 1, ms);
  connection.DispatchPendingEvents();
  runloop::Main().RunUntilIdle();
}

void PasteFromOtherClient(X11Connection& connection,
                          OtherClient& other,
                          const std::vector<std::string>& answers) {
  const int64_t before = Pasteboard::General().ChangeCount();
  XSetSelectionOwner(other.display, other.A("CLIPBOARD"), other.window, CurrentTime);
  XSync(other.display, False);
  // The program learns of the new owner from XFixes.
  for (int i = 0; i < 400 && Pasteboard::General().ChangeCount() == before; ++i)
    Dispatch(connection, 5);
  if (Pasteboard::General().ChangeCount() == before)
    abort();
  std::atomic<bool> stop{false};
  size_t offered = 0;
  std::thread owner([&] { ServeAnswers(other, answers, stop, &offered); });
  const std::vector<std::string> types = Pasteboard::General().Types();
  const std::optional<std::string> text = Pasteboard::General().StringForType();
  (void)appkit::X11ClipboardReader(DisplayString(connection.XDisplay())).OffersText();
  stop = true;
  owner.join();
  // Latin-1 text doubles at most as UTF-8.
  if (text && text->size() > 2 * offered)
    abort();
}

// The other client converts CLIPBOARD to `target` into `property` and takes the answer, INCR
// steps included; false when no answer came.
bool Convert(X11Connection& connection, OtherClient& other, Atom target, Atom property) {
  XConvertSelection(other.display, other.A("CLIPBOARD"), target, property, other.window,
                    CurrentTime);
  XFlush(other.display);
  for (int waits = 0; waits < 400; ++waits) {
    Dispatch(connection, 1);
    XEvent event;
    while (other.NextEvent(&event, 0)) {
      if (event.type != SelectionNotify)
        continue;
      const Atom answered = event.xselection.property;
      if (answered == None)
        return true;
      Atom type;
      int format;
      unsigned long count, after;
      unsigned char* bytes = nullptr;
      XGetWindowProperty(other.display, other.window, answered, 0, 1 << 20, True, AnyPropertyType,
                         &type, &format, &count, &after, &bytes);
      if (bytes)
        XFree(bytes);
      if (type != other.A("INCR"))
        return true;
      // Each deletion asks for the next step; an empty step ends the transfer.
      for (int steps = 0; steps < 400; ++steps) {
        Dispatch(connection, 1);
        XEvent step;
        if (!other.NextEvent(&step, 5) || step.type != PropertyNotify ||
            step.xproperty.state != PropertyNewValue || step.xproperty.atom != answered)
          continue;
        XGetWindowProperty(other.display, other.window, answered, 0, 1 << 20, True, AnyPropertyType,
                           &type, &format, &count, &after, &bytes);
        if (bytes)
          XFree(bytes);
        if (count == 0)
          return true;
      }
      return false;
    }
  }
  return false;
}

void AskTheProgram(X11Connection& connection, OtherClient& other, const std::string& input) {
  // The input as the program's text, repeated past the INCR threshold when its first byte is odd.
  std::string text = input;
  if (!input.empty() && (input[0] & 1))
    while (text.size() <= X11Clipboard::kIncrThresholdBytes)
      text += input;
  Pasteboard::General().ClearContents();
  Pasteboard::General().SetString(text);
  for (int i = 0; i < 400 && XGetSelectionOwner(other.display, other.A("CLIPBOARD")) !=
                                 connection.UtilityWindow();
       ++i)
    Dispatch(connection, 1);
  const Atom targets[] = {other.A("TARGETS"),
                          other.A("TIMESTAMP"),
                          other.A("UTF8_STRING"),
                          XA_STRING,
                          other.A("text/plain;charset=utf-8"),
                          other.A("MULTIPLE"),
                          other.A("image/png"),
                          other.A("INCR")};
  for (size_t i = 0; i < input.size() && i < 4; ++i) {
    const uint8_t pick = uint8_t(input[i]);
    const Atom property = (pick & 0x80) ? None : other.A("FUZZ_ANSWER");
    if (!Convert(connection, other, targets[pick % 8], property))
      abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536)
    return 0;
  static const std::unique_ptr<X11Connection> connection = X11Connection::Open(nullptr);
  if (!connection) {
    fprintf(stderr, "x11_clipboard_fuzz needs an X server (DISPLAY)\n");
    abort();
  }
  static X11Clipboard* const clipboard = [] {
    auto* made = new X11Clipboard(*connection, DisplayString(connection->XDisplay()));
    made->Start();
    return made;
  }();
  (void)clipboard;
  static OtherClient* const other = new OtherClient;
  const std::string input(reinterpret_cast<const char*>(data), size);
  PasteFromOtherClient(*connection, *other, fuzzing::SplitAt(input, "\n%%\n"));
  AskTheProgram(*connection, *other, input);
  return 0;
}
