// What a window manager and a drag source put into X properties, over arbitrary values set on a
// real X server (the replay runs under tests/x11/run.sh; real fuzzing needs DISPLAY): the
// direct-save file name in any type and format, then the window manager's check window,
// _NET_SUPPORTED and _NET_WORKAREA (any count of values, any type) as the screens read them. A
// name offered is always usable, and every screen's visible frame is a non-empty part of that
// screen, whatever the work area says. The input: a byte for the name's format, a byte for its
// type, a byte for its length and the name; a byte whose low bit says whether a window manager
// runs, the next bit whether the work area is CARDINAL and the rest its count of values; the
// values (4 bytes each); the supported atoms (4 bytes each).
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/screen.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_direct_save.h"
#include "platform/x11/x11_screens.h"

using appkit::X11Connection;

namespace {

constexpr int kFormats[] = {8, 16, 32};

// Reads the input front to back; past its end every read gives zeros.
class InputReader {
 public:
  InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string Bytes(size_t count) {
    const size_t take = count < size_ - at_ ? count : size_ - at_;
    std::string out(reinterpret_cast<const char*>(data_ + at_), take);
    at_ += take;
    return out;
  }
  std::vector<long> Longs(size_t count) {
    std::vector<long> out;
    for (size_t i = 0; i < count && size_ - at_ >= 4; ++i, at_ += 4) {
      uint32_t value;
      memcpy(&value, data_ + at_, 4);
      out.push_back(long(value));
    }
    return out;
  }
  size_t Left() const { return size_ - at_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Sets `values` (as the format's units) as `property` of `window`.
void SetProperty(Display* display,
                 ::Window window,
                 Atom property,
                 Atom type,
                 int format,
                 const void* values,
                 int units) {
  XChangeProperty(display, window, property, type, format, PropModeReplace,
                  static_cast<const unsigned char*>(values), units);
}

void CheckOfferedName(X11Connection& connection, InputReader& input) {
  const int format = kFormats[input.Byte() % 3];
  const Atom types[] = {XA_STRING, connection.GetAtom(appkit::xds::kPlainText), XA_ATOM,
                        XA_CARDINAL};
  const Atom type = types[input.Byte() % 4];
  const std::string name = input.Bytes(input.Byte() * 2u);
  std::vector<long> longs;
  for (unsigned char c : name)
    longs.push_back(c);
  const int units = int(name.size() * 8 / format);
  const void* values = format == 32 ? static_cast<const void*>(longs.data()) : name.data();
  SetProperty(connection.XDisplay(), connection.UtilityWindow(),
              connection.GetAtom(appkit::xds::kDirectSave), type, format, values,
              format == 32 ? int(longs.size()) : units);
  const std::optional<std::string> offered =
      appkit::xds::OfferedFileName(connection, connection.UtilityWindow());
  if (offered && !appkit::xds::IsUsableFileName(*offered))
    abort();
  (void)appkit::xds::ParseAnswer(name);
}

void SetWindowManagerProperties(X11Connection& connection, InputReader& input) {
  Display* display = connection.XDisplay();
  const ::Window root = connection.Root();
  const uint8_t flags = input.Byte();
  const Atom check = connection.GetAtom("_NET_SUPPORTING_WM_CHECK");
  if (!(flags & 1)) {
    XDeleteProperty(display, root, check);
    return;
  }
  const long window = long(connection.UtilityWindow());
  SetProperty(display, root, check, XA_WINDOW, 32, &window, 1);
  SetProperty(display, connection.UtilityWindow(), check, XA_WINDOW, 32, &window, 1);
  const std::vector<long> area = input.Longs(flags >> 2);
  SetProperty(display, root, connection.GetAtom("_NET_WORKAREA"),
              (flags & 2) ? XA_CARDINAL : XA_INTEGER, 32, area.data(), int(area.size()));
  const std::vector<long> supported = input.Longs(input.Left() / 4);
  SetProperty(display, root, connection.GetAtom("_NET_SUPPORTED"), XA_ATOM, 32, supported.data(),
              int(supported.size()));
}

void CheckScreens(X11Connection& connection) {
  (void)connection.WindowManagerSupports("_NET_WM_STATE");
  (void)connection.WindowManagerSupports("_NET_WORKAREA");
  appkit::X11Screens screens(connection);
  screens.Start();
  for (const auto& screen : appkit::Screen::Screens()) {
    const gfx::Rect& frame = screen->Frame();
    const gfx::Rect& visible = screen->VisibleFrame();
    if (visible.IsEmpty() || !(frame.ContainsRect(visible) || frame == visible))
      abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::unique_ptr<X11Connection> connection = X11Connection::Open(nullptr);
  if (!connection) {
    fprintf(stderr, "x11_properties_fuzz needs an X server (DISPLAY)\n");
    abort();
  }
  InputReader input(data, size);
  CheckOfferedName(*connection, input);
  SetWindowManagerProperties(*connection, input);
  // The root's property changes come back as events, which make the connection look the window
  // manager up again, as when a window manager starts or changes what it supports.
  XSync(connection->XDisplay(), False);
  connection->DispatchPendingEvents();
  CheckScreens(*connection);
  return 0;
}
