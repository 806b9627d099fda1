#include "platform/x11/x11_clipboard_reader.h"

#include <X11/Xatom.h>

#include <memory>
#include <utility>

#include "platform/appkit/utf8.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_selection_data.h"

namespace appkit {
namespace {

constexpr char kClipboardSelection[] = "CLIPBOARD";
constexpr char kReceiveProperty[] = "_TARVEL_CLIPBOARD";
// How much of a property one XGetWindowProperty reads, in 32-bit units.
constexpr long kReadChunkLongs = 1 << 20;

// Reads and deletes a whole property, its type and its format; false when it is missing.
bool TakeProperty(Display* display,
                  ::Window window,
                  Atom property,
                  std::string* out,
                  Atom* type,
                  int* valueFormat) {
  out->clear();
  long offset = 0;
  for (;;) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, offset, kReadChunkLongs, False,
                           AnyPropertyType, &actualType, &format, &count, &after,
                           &data) != Success) {
      return false;
    }
    if (actualType == None) {
      if (data)
        XFree(data);
      return false;
    }
    *type = actualType;
    *valueFormat = format;
    if (data)
      out->append(reinterpret_cast<const char*>(data), PropertyValueBytes(format, count));
    if (data)
      XFree(data);
    if (after == 0 || out->size() > X11ClipboardReader::kMaxBytes)
      break;
    offset += static_cast<long>(count * (format / 8)) / 4;
  }
  XDeleteProperty(display, window, property);
  return true;
}

}  // namespace

std::atomic<int> X11ClipboardReader::incrTransfers_{0};

std::optional<std::string> X11ClipboardReader::Convert(X11Connection& connection,
                                                       Atom target,
                                                       Atom* type,
                                                       int* format) {
  Display* display = connection.XDisplay();
  const ::Window window = connection.UtilityWindow();
  const Atom property = connection.GetAtom(kReceiveProperty);
  const Atom clipboard = connection.GetAtom(kClipboardSelection);
  XDeleteProperty(display, window, property);
  XConvertSelection(display, clipboard, target, property, window, CurrentTime);
  XEvent event;
  if (!connection.WaitForEvent(
          [window](const XEvent& e) {
            return e.type == SelectionNotify && e.xselection.requestor == window;
          },
          kAnswerTimeoutMs, &event))
    return std::nullopt;
  if (event.xselection.property == None)
    return std::nullopt;
  std::string data;
  if (!TakeProperty(display, window, property, &data, type, format))
    return std::nullopt;
  if (*type != connection.GetAtom("INCR"))
    return data;

  // Taking the INCR property asked the owner to begin; each step arrives as a new value of the
  // property, and an empty one ends the transfer.
  IncrementalTransfer transfer(kMaxBytes);
  int stepsFormat = 0;  // the steps' format so far; -1 once two differ
  while (transfer.Current() == IncrementalTransfer::State::kReceiving) {
    if (!connection.WaitForEvent(
            [window, property](const XEvent& e) {
              return e.type == PropertyNotify && e.xproperty.window == window &&
                     e.xproperty.atom == property && e.xproperty.state == PropertyNewValue;
            },
            kAnswerTimeoutMs, &event))
      return std::nullopt;
    std::string step;
    int stepFormat = 0;
    if (TakeProperty(display, window, property, &step, type, &stepFormat) &&
        transfer.Add(step) == IncrementalTransfer::State::kTooLarge)
      return std::nullopt;
    // The transfer's format is its steps'; a step of another format than the others spoils it.
    if (!step.empty())
      stepsFormat = stepsFormat == 0 || stepsFormat == stepFormat ? stepFormat : -1;
  }
  // A transfer without data is empty text.
  *format = stepsFormat == 0 ? 8 : stepsFormat < 0 ? 0 : stepsFormat;
  ++incrTransfers_;
  return std::move(transfer.Data());
}

std::optional<std::string> X11ClipboardReader::ReadText() {
  std::unique_ptr<X11Connection> connection = X11Connection::Open(displayName_.c_str());
  if (!connection)
    return std::nullopt;
  Display* display = connection->XDisplay();
  if (XGetSelectionOwner(display, connection->GetAtom(kClipboardSelection)) == None)
    return std::nullopt;
  const Atom utf8 = connection->GetAtom("UTF8_STRING");
  const Atom plainUtf8 = connection->GetAtom("text/plain;charset=utf-8");
  for (Atom target : {utf8, plainUtf8, static_cast<Atom>(XA_STRING)}) {
    Atom type = None;
    int format = 0;
    std::optional<std::string> data = Convert(*connection, target, &type, &format);
    // Text comes in bytes: wider units (which Xlib hands over as longs) are no text.
    if (!data || format != 8)
      continue;
    if (type == XA_STRING)
      return Latin1ToUtf8(*data);
    return data;
  }
  return std::nullopt;
}

bool X11ClipboardReader::OffersText() {
  std::unique_ptr<X11Connection> connection = X11Connection::Open(displayName_.c_str());
  if (!connection)
    return false;
  Atom type = None;
  int format = 0;
  std::optional<std::string> data =
      Convert(*connection, connection->GetAtom("TARGETS"), &type, &format);
  if (!data || type != XA_ATOM)
    return false;
  return HoldsAnyOf(AtomList(*data), {connection->GetAtom("UTF8_STRING"),
                                      connection->GetAtom("text/plain;charset=utf-8"), XA_STRING,
                                      connection->GetAtom("TEXT")});
}

}  // namespace appkit
