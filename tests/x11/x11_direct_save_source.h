#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <optional>
#include <string>

// After the project's headers: Xlib's macros (None, Window ...) would clash with their names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tarvel::test {

// Sends an XDND client message of another client's: `from` in data.l[0], then l1 to l4.
inline void SendXdndMessage(Display* display,
                            Window from,
                            Window to,
                            const char* message,
                            long l1,
                            long l2,
                            long l3,
                            long l4) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = to;
  event.xclient.message_type = XInternAtom(display, message, False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(from);
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  XSendEvent(display, to, False, NoEventMask, &event);
  XFlush(display);
}

// Another X client that drags out a file it saves itself (the direct-save protocol on top of
// XDND), on a connection of its own, driven from the test while our main loop runs: its window
// offers the type "XdndDirectSave0" with a file name in the window's property of that name. A
// press of the left button on its window begins the drag (the server's implicit grab then sends
// it every move); moves find the XdndAware window under the pointer and send it XdndEnter and
// XdndPosition; the release drops where the target accepted. Asked for "XdndDirectSave0", it
// reads the file URL the target put into the property and answers as `answer` says: "S" after
// writing `content` there, "F" (then it gives `content` as "application/octet-stream"), "E", "S"
// after writing the first half of `content`, pausing `pauseMs` and writing the rest (the pause
// runs out in Pump), or "E" after writing the first half.
class DirectSaveSource {
 public:
  enum class Answer { kWrite, kFallBack, kError, kWritePausing, kWritePartThenError };

  DirectSaveSource() : display_(XOpenDisplay(nullptr)) {}
  ~DirectSaveSource() {
    if (display_)
      XCloseDisplay(display_);
  }
  DirectSaveSource(const DirectSaveSource&) = delete;
  DirectSaveSource& operator=(const DirectSaveSource&) = delete;

  bool Ok() const { return display_ != nullptr; }
  Atom A(const char* name) { return XInternAtom(display_, name, False); }

  // Shows the source's window (100 x 100 at x, y) offering `name`.
  void Show(int x, int y, const std::string& name) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.event_mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
    window_ =
        XCreateWindow(display_, DefaultRootWindow(display_), x, y, 100, 100, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
    XChangeProperty(display_, window_, A("XdndDirectSave0"), A("text/plain"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(name.data()),
                    static_cast<int>(name.size()));
    XMapRaised(display_, window_);
    XSync(display_, False);
  }

  // Handles what has arrived, and ends a pause that has run out; call it from the waits'
  // conditions.
  void Pump() {
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
      Handle(event);
    }
    if (paused_ && std::chrono::steady_clock::now() >= pauseEnd_) {
      paused_ = false;
      const std::string rest = content.substr(content.size() / 2);
      Reply(pausedRequest_, Write(pausedPath_, rest, O_APPEND) ? "S" : "E");
    }
  }

  Window window_ = 0;
  std::string content;  // what the dropped file holds
  Answer answer = Answer::kWrite;
  int pauseMs = 2500;  // longer than the program's look at the folder every second
  // What happened, for the test to wait on.
  bool pressed = false;
  Window target = 0;      // the XdndAware window under the pointer
  int positions = 0;      // XdndPosition messages sent
  int statuses = 0;       // XdndStatus answers received
  bool accepted = false;  // the last status accepted the drop
  bool dropped = false;
  std::string destination;  // the URL the target named
  bool finished = false;
  bool finishedAccepted = false;

 private:
  static std::string PercentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(text[i + 1]) &&
          std::isxdigit(text[i + 2])) {
        out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        out += text[i];
      }
    }
    return out;
  }

  void Send(Window to, const char* message, long l1, long l2, long l3, long l4) {
    SendXdndMessage(display_, window_, to, message, l1, l2, l3, l4);
  }

  bool IsAware(Window window) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    const bool aware = XGetWindowProperty(display_, window, A("XdndAware"), 0, 1, False, XA_ATOM,
                                          &type, &format, &count, &after, &data) == Success &&
                       data && count == 1;
    if (data)
      XFree(data);
    return aware;
  }

  // The XdndAware window under a root point, looking down from the top-level window.
  Window AwareWindowAt(int x, int y) {
    const Window root = DefaultRootWindow(display_);
    Window current = root;
    for (int depth = 0; depth < 8; ++depth) {
      int cx, cy;
      Window child = 0;
      if (!XTranslateCoordinates(display_, root, current, x, y, &cx, &cy, &child) || !child)
        return 0;
      if (child != window_ && IsAware(child))
        return child;
      current = child;
    }
    return 0;
  }

  void Moved(int x, int y, Time time) {
    const Window under = AwareWindowAt(x, y);
    if (under != target) {
      if (target)
        Send(target, "XdndLeave", 0, 0, 0, 0);
      target = under;
      accepted = false;
      if (target)
        Send(target, "XdndEnter", 5L << 24, static_cast<long>(A("XdndDirectSave0")),
             static_cast<long>(A("application/octet-stream")), 0);
    }
    if (!target)
      return;
    ++positions;
    Send(target, "XdndPosition", 0, (long(x) << 16) | long(y), static_cast<long>(time),
         static_cast<long>(A("XdndActionDirectSave")));
  }

  // Writes `bytes` to `path` (created afresh, or appended to with O_APPEND); true when all went.
  static bool Write(const std::string& path, const std::string& bytes, int mode) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | mode, 0600);
    const bool written = fd >= 0 && write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    if (fd >= 0)
      close(fd);
    return written;
  }

  // Answers the request with `data` in its property, or refuses it when `data` is null.
  void Reply(const XSelectionRequestEvent& r, const char* data, size_t size) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.time = r.time;
    reply.xselection.property = None;
    if (data) {
      XChangeProperty(display_, r.requestor, r.property, r.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(data), static_cast<int>(size));
      reply.xselection.property = r.property;
    }
    XSendEvent(display_, r.requestor, False, NoEventMask, &reply);
    XFlush(display_);
  }
  void Reply(const XSelectionRequestEvent& r, const std::string& data) {
    Reply(r, data.data(), data.size());
  }

  void AnswerRequest(const XSelectionRequestEvent& r) {
    if (r.target == A("application/octet-stream") && answer == Answer::kFallBack) {
      Reply(r, content);
      return;
    }
    if (r.target != A("XdndDirectSave0")) {
      Reply(r, nullptr, 0);
      return;
    }
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* named = nullptr;
    XGetWindowProperty(display_, window_, A("XdndDirectSave0"), 0, 1024, False, AnyPropertyType,
                       &type, &format, &count, &after, &named);
    if (named) {
      destination.assign(reinterpret_cast<char*>(named), count);
      XFree(named);
    }
    if (answer == Answer::kFallBack) {
      Reply(r, "F");
      return;
    }
    if (answer == Answer::kError || destination.rfind("file://", 0) != 0) {
      Reply(r, "E");
      return;
    }
    const std::string path = PercentDecoded(destination.substr(destination.find('/', 7)));
    if (answer == Answer::kWrite) {
      Reply(r, Write(path, content, O_TRUNC) ? "S" : "E");
      return;
    }
    const bool half = Write(path, content.substr(0, content.size() / 2), O_TRUNC);
    if (answer == Answer::kWritePartThenError || !half) {
      Reply(r, "E");
      return;
    }
    paused_ = true;
    pausedRequest_ = r;
    pausedPath_ = path;
    pauseEnd_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(pauseMs);
  }

  void Handle(XEvent& event) {
    switch (event.type) {
      case ButtonPress:
        if (event.xbutton.button == Button1) {
          pressed = true;
          XSetSelectionOwner(display_, A("XdndSelection"), window_, event.xbutton.time);
        }
        break;
      case MotionNotify:
        if (pressed && !dropped)
          Moved(event.xmotion.x_root, event.xmotion.y_root, event.xmotion.time);
        break;
      case ButtonRelease:
        if (pressed && !dropped && target) {
          if (accepted) {
            dropped = true;
            Send(target, "XdndDrop", 0, static_cast<long>(event.xbutton.time), 0, 0);
          } else {
            Send(target, "XdndLeave", 0, 0, 0, 0);
          }
        }
        break;
      case SelectionRequest:
        AnswerRequest(event.xselectionrequest);
        break;
      case ClientMessage:
        if (event.xclient.message_type == A("XdndStatus")) {
          ++statuses;
          accepted = (event.xclient.data.l[1] & 1) != 0;
        } else if (event.xclient.message_type == A("XdndFinished")) {
          finished = true;
          finishedAccepted = (event.xclient.data.l[1] & 1) != 0;
        }
        break;
      default:
        break;
    }
  }

  Display* display_;
  // A write paused halfway, and the request it answers when it is done.
  bool paused_ = false;
  XSelectionRequestEvent pausedRequest_{};
  std::string pausedPath_;
  std::chrono::steady_clock::time_point pauseEnd_;
};

}  // namespace tarvel::test
