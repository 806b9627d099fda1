#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <poll.h>

#include <atomic>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/appkit/pasteboard.h"
#include "platform/x11/x11_clipboard_reader.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace appkit {
namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

// UTF-8 with Latin, Greek, CJK and an emoji outside the basic plane.
const std::string kShortText = "Grüße, κόσμε, 你好 \xF0\x9F\x8E\x99 done";

// About 1 MB of text, well above what goes in one piece.
std::string LongText() {
  std::string text;
  for (int line = 0; text.size() < (1u << 20) + 4096; ++line)
    text +=
        "Zeile " + std::to_string(line) + ": Grüße \xF0\x9F\x8E\x99 abcdefghijklmnopqrstuvwxyz\n";
  return text;
}

class X11ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tarvel::test::StartX11BackEnd())
      GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  }
  // Puts the text on the pasteboard and reads it back with xclip.
  std::string ThroughXclip(const std::string& text) {
    Pasteboard::General().ClearContents();
    Pasteboard::General().SetString(text);
    EXPECT_TRUE(RunLoopUntil([] { return X11Presenter::Shared()->Clipboard().OwnsSelection(); }));
    tarvel::test::ProgramResult read = RunProgram({"xclip", "-o", "-selection", "clipboard"});
    EXPECT_EQ(0, read.exitStatus);
    return read.output;
  }
  // Lets xclip own the clipboard with the text and reads it through the pasteboard.
  std::string FromXclip(const std::string& text) {
    const std::string path = tarvel::test::TempPath("clip.txt");
    std::ofstream(path, std::ios::binary) << text;
    const int64_t before = Pasteboard::General().ChangeCount();
    pid_t xclip =
        tarvel::test::StartProgram({"xclip", "-quiet", "-i", "-selection", "clipboard", path});
    EXPECT_TRUE(RunLoopUntil([&] {
      return Pasteboard::General().ChangeCount() != before &&
             Pasteboard::General().HoldsForeignContents();
    })) << "XFixes reports the new owner";
    std::string read = Pasteboard::General().StringForType().value_or("<none>");
    tarvel::test::StopProgram(xclip);
    return read;
  }
};

TEST_F(X11ClipboardTest, TextGoesBothWaysWithAnEmoji) {
  EXPECT_EQ(kShortText, ThroughXclip(kShortText));
  // What else is offered: the targets, and Latin-1 with '?' for what Latin-1 lacks.
  const std::string targets =
      RunProgram({"xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"}).output;
  for (const char* target :
       {"TARGETS", "TIMESTAMP", "UTF8_STRING", "text/plain;charset=utf-8", "STRING"})
    EXPECT_NE(std::string::npos, targets.find(std::string(target) + "\n")) << target;
  EXPECT_EQ(
      "Gr\xFC\xDF"
      "e, ?????, ?? ? done",
      RunProgram({"xclip", "-o", "-selection", "clipboard", "-t", "STRING"}).output);
  EXPECT_EQ(kShortText, FromXclip(kShortText));
  // And back to the program's own text once it sets one again.
  EXPECT_EQ("again", ThroughXclip("again"));
  EXPECT_FALSE(Pasteboard::General().HoldsForeignContents());
}

TEST_F(X11ClipboardTest, OneMegabyteGoesBothWaysInIncrSteps) {
  const std::string text = LongText();
  X11Clipboard& clipboard = X11Presenter::Shared()->Clipboard();
  const int served = clipboard.IncrTransfersServedForTesting();
  const std::string out = ThroughXclip(text);
  EXPECT_EQ(text.size(), out.size());
  EXPECT_TRUE(out == text);
  EXPECT_EQ(served + 1, clipboard.IncrTransfersServedForTesting());

  const int received = X11ClipboardReader::IncrTransfersForTesting();
  const std::string in = FromXclip(text);
  EXPECT_EQ(text.size(), in.size());
  EXPECT_TRUE(in == text);
  EXPECT_EQ(received + 1, X11ClipboardReader::IncrTransfersForTesting());
}

// Another client that owns CLIPBOARD and answers each target from a table (the type, the format
// and the bytes in that format's units, 4 bytes for a 32-bit one) or refuses it, on a connection
// and thread of its own until destroyed.
class TableOwner {
 public:
  struct Answer {
    int format;
    std::string bytes;
  };
  explicit TableOwner(std::map<std::string, Answer> answers) : answers_(std::move(answers)) {
    display_ = XOpenDisplay(nullptr);
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display_, XInternAtom(display_, "CLIPBOARD", False), window_, CurrentTime);
    XSync(display_, False);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TableOwner() {
    stop_ = true;
    thread_.join();
    XCloseDisplay(display_);
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd fd{ConnectionNumber(display_), POLLIN, 0};
      if (!XPending(display_) && poll(&fd, 1, 10) <= 0)
        continue;
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type != SelectionRequest)
        continue;
      const XSelectionRequestEvent& request = event.xselectionrequest;
      XEvent reply{};
      reply.xselection.type = SelectionNotify;
      reply.xselection.requestor = request.requestor;
      reply.xselection.selection = request.selection;
      reply.xselection.target = request.target;
      reply.xselection.time = request.time;
      char* name = XGetAtomName(display_, request.target);
      const auto found = answers_.find(name);
      XFree(name);
      if (found != answers_.end()) {
        const Answer& answer = found->second;
        // Xlib takes 32-bit values as longs.
        std::vector<long> longs;
        for (size_t i = 0; answer.format == 32 && i + 4 <= answer.bytes.size(); i += 4)
          longs.push_back(long(uint8_t(answer.bytes[i])) | long(uint8_t(answer.bytes[i + 1])) << 8 |
                          long(uint8_t(answer.bytes[i + 2])) << 16 |
                          long(uint8_t(answer.bytes[i + 3])) << 24);
        const int units =
            answer.format == 32 ? int(longs.size()) : int(answer.bytes.size() * 8 / answer.format);
        const void* values = answer.format == 32 ? static_cast<const void*>(longs.data())
                                                 : static_cast<const void*>(answer.bytes.data());
        XChangeProperty(display_, request.requestor, request.property, request.target,
                        answer.format, PropModeReplace, static_cast<const unsigned char*>(values),
                        units);
        reply.xselection.property = request.property;
      }
      XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
      XFlush(display_);
    }
  }

  std::map<std::string, Answer> answers_;
  Display* display_ = nullptr;
  ::Window window_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Text comes in 8-bit units: an answer in 16- or 32-bit units is not text (read as bytes, each
// unit would bring the padding of its long into the text), and the next text target is asked.
TEST_F(X11ClipboardTest, TextAnswersInWiderUnitsAreNotText) {
  struct Case {
    const char* what;
    std::map<std::string, TableOwner::Answer> answers;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"UTF-8 in 32-bit units, then Latin-1 in bytes",
       {{"UTF8_STRING", {32, "Caf\xC3\xA9 au lait!"}}, {"STRING", {8, "Caf\xE9"}}},
       "Caf\xC3\xA9"},
      {"every text target in wider units",
       {{"UTF8_STRING", {32, "abcdefgh"}},
        {"text/plain;charset=utf-8", {16, "abcd"}},
        {"STRING", {32, "abcd"}}},
       std::nullopt},
  };
  const std::string display = DisplayString(X11Presenter::Shared()->Connection().XDisplay());
  for (const Case& c : cases) {
    TableOwner owner(c.answers);
    EXPECT_EQ(c.text, X11ClipboardReader(display).ReadText()) << c.what;
  }
}

}  // namespace
}  // namespace appkit
