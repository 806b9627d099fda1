#include "platform/x11/x11_input_method.h"

#include <X11/Xutil.h>
#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/x11/x11_connection.h"

namespace appkit {
namespace {

// The input method that XMODIFIERS names ("@im=ibus" names "ibus"); empty for none. "none" and
// "local" name Xlib's own composition, which the Compose tables give already.
std::string NamedInputMethod() {
  const char* modifiers = std::getenv("XMODIFIERS");
  const char* im = modifiers ? std::strstr(modifiers, "@im=") : nullptr;
  if (!im)
    return "";
  im += std::strlen("@im=");
  const std::string name(im, std::strcspn(im, "@"));
  return name == "none" || name == "local" ? "" : name;
}

// Xlib ties an input method to the locale for character handling in force when the method is
// opened, and hands the method's text over through that locale's encoding: under a locale that is
// not UTF-8 (the program's may be "C", or a name cut short that the C library refused) every
// character outside it would be lost. While this lives the locale for character handling is a
// UTF-8 one, the environment's own when it is one; the program's comes back at its end.
class Utf8CharacterLocale {
 public:
  Utf8CharacterLocale() {
    const char* current = setlocale(LC_CTYPE, nullptr);
    saved_ = current ? current : "C";
    std::vector<std::string> candidates;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(variable);
      if (value && *value) {
        candidates.push_back(value);
        break;
      }
    }
    candidates.push_back("C.UTF-8");
    candidates.push_back("en_US.UTF-8");
    for (const std::string& name : candidates) {
      if (setlocale(LC_CTYPE, name.c_str()) && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0 &&
          XSupportsLocale()) {
        set_ = true;
        return;
      }
    }
    setlocale(LC_CTYPE, saved_.c_str());
  }
  ~Utf8CharacterLocale() { setlocale(LC_CTYPE, saved_.c_str()); }
  Utf8CharacterLocale(const Utf8CharacterLocale&) = delete;
  Utf8CharacterLocale& operator=(const Utf8CharacterLocale&) = delete;

  bool IsSet() const { return set_; }

 private:
  std::string saved_;
  bool set_ = false;
};

// The styles served, best first: what is being composed and the method's state show in the input
// method's own windows.
constexpr XIMStyle kStyles[] = {XIMPreeditNothing | XIMStatusNothing,
                                XIMPreeditNone | XIMStatusNone};

// The first of kStyles that the input method serves; 0 for none.
XIMStyle ServedStyle(XIM method) {
  XIMStyles* styles = nullptr;
  if (XGetIMValues(method, XNQueryInputStyle, &styles, nullptr) != nullptr || !styles)
    return 0;
  XIMStyle served = 0;
  for (XIMStyle wanted : kStyles) {
    for (unsigned short n = 0; n < styles->count_styles && !served; ++n)
      if (styles->supported_styles[n] == wanted)
        served = wanted;
  }
  XFree(styles);
  return served;
}

}  // namespace

X11InputMethod::X11InputMethod(X11Connection& connection) : connection_(connection) {
  const std::string name = NamedInputMethod();
  if (name.empty())
    return;
  named_ = true;
  connection_.SetEventFilter([this](XEvent& event) { return Filter(event); });
  Utf8CharacterLocale locale;
  if (!locale.IsSet()) {
    fprintf(stderr, "x11: the input method \"%s\" needs a UTF-8 locale, and none is installed\n",
            name.c_str());
    return;
  }
  XSetLocaleModifiers("");
  // Xlib calls back at once when the input method runs, and whenever it registers on the root
  // window again after it went away.
  XRegisterIMInstantiateCallback(connection_.XDisplay(), nullptr, nullptr, nullptr, OnInstantiate,
                                 reinterpret_cast<XPointer>(this));
}

X11InputMethod::~X11InputMethod() {
  if (!named_)
    return;
  connection_.SetEventFilter(nullptr);
  for (const auto& [window, context] : contexts_)
    XDestroyIC(context);
  if (method_)
    XCloseIM(method_);
  Utf8CharacterLocale locale;  // the callback is found by the locale it was registered under
  XSetLocaleModifiers("");
  XUnregisterIMInstantiateCallback(connection_.XDisplay(), nullptr, nullptr, nullptr, OnInstantiate,
                                   reinterpret_cast<XPointer>(this));
}

void X11InputMethod::OnInstantiate(Display*, XPointer self, XPointer) {
  reinterpret_cast<X11InputMethod*>(self)->Open();
}

void X11InputMethod::OnDestroy(XIM, XPointer self, XPointer) {
  reinterpret_cast<X11InputMethod*>(self)->Closed();
}

void X11InputMethod::Open() {
  if (method_)
    return;
  Utf8CharacterLocale locale;
  if (!locale.IsSet())
    return;
  XSetLocaleModifiers("");
  XIM method = XOpenIM(connection_.XDisplay(), nullptr, nullptr, nullptr);
  if (!method)
    return;
  style_ = ServedStyle(method);
  if (!style_) {
    fprintf(stderr, "x11: the input method offers no style of its own windows; not used\n");
    XCloseIM(method);
    return;
  }
  XIMCallback destroyed{reinterpret_cast<XPointer>(this), OnDestroy};
  XSetIMValues(method, XNDestroyCallback, &destroyed, nullptr);
  method_ = method;
  // The window that holds the keyboard now types through the method from the next key on.
  if (XIC context = ContextOf(focused_))
    XSetICFocus(context);
}

void X11InputMethod::Closed() {
  // Xlib frees the method and its contexts itself once this returns.
  method_ = nullptr;
  contexts_.clear();
  pressesTaken_.clear();
}

void X11InputMethod::Forget(::Window window) {
  auto it = contexts_.find(window);
  if (it != contexts_.end()) {
    XDestroyIC(it->second);
    contexts_.erase(it);
  }
  if (focused_ == window)
    focused_ = 0;
}

XIC X11InputMethod::ContextOf(::Window window) {
  if (!method_ || !window)
    return nullptr;
  auto it = contexts_.find(window);
  if (it != contexts_.end())
    return it->second;
  XIC context = XCreateIC(method_, XNInputStyle, style_, XNClientWindow, window, XNFocusWindow,
                          window, nullptr);
  if (!context)
    return nullptr;
  // Events the method wants to see that the window does not select yet.
  unsigned long wanted = 0;
  XWindowAttributes attributes{};
  if (XGetICValues(context, XNFilterEvents, &wanted, nullptr) == nullptr && wanted &&
      XGetWindowAttributes(connection_.XDisplay(), window, &attributes) &&
      (static_cast<unsigned long>(attributes.your_event_mask) & wanted) != wanted) {
    XSelectInput(connection_.XDisplay(), window,
                 attributes.your_event_mask | static_cast<long>(wanted));
  }
  contexts_.emplace(window, context);
  return context;
}

bool X11InputMethod::Filter(XEvent& event) {
  if (event.type == FocusIn || event.type == FocusOut)
    FollowFocus(event.xfocus);
  const bool taken = XFilterEvent(&event, None) == True;
  if (event.type == KeyPress || event.type == KeyRelease)
    return FilterKey(event.xkey, taken);
  return taken;
}

void X11InputMethod::FollowFocus(const XFocusChangeEvent& event) {
  // A keyboard grab (a hot key held, a menu) moves no focus; neither do the pointer's and a
  // child's focus.
  if (event.mode == NotifyGrab || event.mode == NotifyUngrab || event.detail == NotifyPointer ||
      event.detail == NotifyInferior)
    return;
  if (event.type == FocusIn) {
    focused_ = event.window;
    if (XIC context = ContextOf(event.window))
      XSetICFocus(context);
    return;
  }
  if (focused_ == event.window)
    focused_ = 0;
  auto it = contexts_.find(event.window);
  if (it != contexts_.end())
    XUnsetICFocus(it->second);
}

bool X11InputMethod::FilterKey(const XKeyEvent& event, bool taken) {
  if (IsCommit(event))
    return taken;
  if (event.type == KeyPress) {
    if (taken)
      pressesTaken_.insert(event.keycode);
    else
      pressesTaken_.erase(event.keycode);  // the method handed the key back, or never saw it
    return taken;
  }
  // A release whose press the method kept: nobody saw that key go down.
  if (!taken && pressesTaken_.erase(event.keycode) > 0)
    return true;
  return taken;
}

std::string X11InputMethod::CommittedText(XKeyEvent& event) {
  auto it = contexts_.find(event.window);
  if (it == contexts_.end())
    return "";
  std::vector<char> text(64);
  KeySym keysym = NoSymbol;
  Status status = XLookupNone;
  int length = Xutf8LookupString(it->second, &event, text.data(), static_cast<int>(text.size()),
                                 &keysym, &status);
  if (status == XBufferOverflow) {
    text.resize(static_cast<size_t>(length));
    length = Xutf8LookupString(it->second, &event, text.data(), static_cast<int>(text.size()),
                               &keysym, &status);
  }
  if ((status != XLookupChars && status != XLookupBoth) || length <= 0)
    return "";
  return std::string(text.data(), static_cast<size_t>(length));
}

}  // namespace appkit
