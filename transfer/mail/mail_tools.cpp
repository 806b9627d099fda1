#include "transfer/mail/mail_tools.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/log/log.h"
#include "core/system/system_info.h"
#include "core/text/long_string.h"
#include "core/threads/wait_interface.h"
#include "platform/result/operation_result.h"
#include "platform/system/spawn.h"
#include "platform/testing/test_overridable.h"
#include "transfer/mail/email_address.h"
#include "transfer/mail/mime_message.h"
#include "transfer/mail/smtp_request.h"
#include "transfer/net/plain_tcp.h"

namespace {

constexpr char kSendmailFallback[] = "/usr/sbin/sendmail";
constexpr char kScriptProblem[] = "There was a problem running the script";

// Writes all of `text` to the tool; false when it went away (no SIGPIPE: a socket).
bool WriteAll(int fd, const char* text, size_t length) {
  while (length > 0) {
    const ssize_t n = send(fd, text, length, MSG_NOSIGNAL);
    if (n <= 0)
      return false;
    text += n;
    length -= size_t(n);
  }
  return true;
}

bool WriteText(int fd, const LLongString& text) {
  return WriteAll(fd, text.c_str(), text.length);
}

// The message in the tool's form: LF line ends, the body as it stands.
int WriteSendmailMessage(LWaitInterface* wait, const EmailMessage& message, int fd) {
  char from[260];
  char to[260];
  char subject[260];
  CleanHeaderText(message.From, from);
  CleanHeaderText(message.To, to);
  CleanHeaderText(message.Subject, subject);
  const char* body = message.Body ? message.Body : "";
  const int count = message.Attachments ? message.AttachmentCount : 0;
  LLongString boundary;
  for (int number = 0; number <= 99; ++number) {
    boundary.Format("gc0p4Jq0M2Yt08jU534c%d", number);
    if (!strstr(body, boundary.c_str()))
      break;
  }
  LLongString text;
  text.Format("Mime-Version: 1.0\nFrom: %s\nTo: %s\nSubject: %s\n", from, to, subject);
  if (count > 0)
    text.AppendFormat("Content-Type: multipart/mixed; boundary=%s\n\n--%s\n", boundary.c_str(),
                      boundary.c_str());
  text.Append("Content-Type: text/plain; charset=\"utf-8\"\n\n");
  text.Append(body);
  if (!WriteText(fd, text))
    return kResultDone;  // the tool went away; what it does is not observed
  for (int i = 0; i < count; ++i) {
    const char* path = message.Attachments[i] ? message.Attachments[i] : "";
    char name[260];
    AttachmentName(path, name);
    text.Format(
        "\n--%s\nContent-Type: application/octet-stream; name=\"%s\"\n"
        "Content-Transfer-Encoding: base64\nContent-Disposition: attachment; "
        "filename=\"%s\"\n\n",
        boundary.c_str(), name, name);
    if (!WriteText(fd, text))
      return kResultDone;
    AttachmentReader file(path);
    char line[80];
    for (size_t length; (length = file.NextLine(line)) > 0;) {
      if (!WriteAll(fd, line, length))
        return kResultDone;
      wait->SetProgress(0.3 + (i + double(file.Position()) / double(file.Size())) * 0.6 / count);
      if (wait->IsCancelled())
        return kResultCancelled;
    }
  }
  if (count > 0) {
    text.Format("\n--%s--\n", boundary.c_str());
    (void)WriteText(fd, text);
  }
  return kResultDone;
}

TestOverridable<MailProgramTimes> g_mailProgramTimes;
std::atomic<MailProgramFailureSink> g_mailProgramFailureSink{nullptr};

// The message for an xdg-email that ended with `status`, with the first line of what it wrote to
// `errors` (a file; -1 when there is none), which says why.
std::string XdgEmailFailureText(int status, int errors) {
  char said[512] = {};
  if (errors >= 0) {
    const ssize_t got = pread(errors, said, sizeof said - 1, 0);
    said[got > 0 ? got : 0] = 0;
  }
  said[strcspn(said, "\r\n")] = 0;
  char text[1024];
  snprintf(text, sizeof text, "%s: xdg-email ended with status %d%s%s", kScriptProblem, status,
           said[0] ? ": " : ".", said);
  return text;
}

// An xdg-email that outlived the hand-over, and its error file.
struct WatchedMailProgram {
  pid_t pid;
  int errors;
};

// Collects the exit status whenever it comes and tells a failure; nothing waits for this thread.
void* WatchMailProgramUntilItEnds(void* argument) {
  const WatchedMailProgram watched = *static_cast<WatchedMailProgram*>(argument);
  delete static_cast<WatchedMailProgram*>(argument);
  const int status = sys::WaitForProcessExit(watched.pid);
  if (status != 0) {
    const std::string text = XdgEmailFailureText(status, watched.errors);
    Log::Printf("%s", text.c_str());
    if (MailProgramFailureSink sink = g_mailProgramFailureSink.load())
      sink(text.c_str());
  }
  if (watched.errors >= 0)
    close(watched.errors);
  return nullptr;
}

// Leaves the running xdg-email `pid` to a detached thread; `errors` becomes the thread's.
void WatchMailProgram(pid_t pid, int errors) {
  auto* watched = new WatchedMailProgram{pid, errors};
  pthread_t thread;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  const bool started =
      pthread_create(&thread, &attributes, WatchMailProgramUntilItEnds, watched) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) {
    // No thread to watch it: the status goes unheard, but no zombie is left behind.
    delete watched;
    if (errors >= 0)
      close(errors);
    sys::ReapInBackground(pid);
  }
}

}  // namespace

int SendMailTool(LWaitInterface* wait, const EmailMessage& message) {
  wait->SetStatusText("Sending Email", 0);
  wait->SetStatusText(message.To, 1);
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    ends[0] = ends[1] = -1;
  std::vector<const char*> argv = {"sendmail"};
  // A sender goes on the command line only when it is a plain address.
  if (message.From && IsValidEmailAddress(message.From)) {
    argv.push_back("-f");
    argv.push_back(message.From);
  }
  argv.push_back("-oi");
  argv.push_back("-t");
  argv.push_back(nullptr);
  sys::SpawnStdio stdio;
  stdio.in = ends[1];
  pid_t pid = -1;
  bool started = ends[0] >= 0 && sys::SpawnProcessWithStdio(argv.data(), stdio, &pid);
  if (!started && ends[0] >= 0) {
    argv[0] = kSendmailFallback;
    started = sys::SpawnProcessWithStdio(argv.data(), stdio, &pid);
  }
  if (ends[1] >= 0)
    close(ends[1]);
  if (!started) {
    if (ends[0] >= 0)
      close(ends[0]);
    wait->ReportMessage(
        "Unable to run the unix \"sendmail\" tool to send the email. We suggest you try selecting "
        "the SMTP email option using Email Settings.");
    return kResultFailed;
  }
  const int result = WriteSendmailMessage(wait, message, ends[0]);
  close(ends[0]);
  (void)sys::WaitForProcessExit(pid);
  return result;
}

int MailAppSend(LWaitInterface* wait,
                const char* to,
                const char* subject,
                const char* body,
                const char* const* attachments,
                int count,
                bool send) {
  if (!IsAccessibilityTrusted())
    return kResultFailed;
  if (!subject || !subject[0]) {
    wait->ReportMessage("Subject must not be empty");
    return kResultFailed;
  }
  if (!body || !body[0])
    body = " ";
  const char* address = to ? to : "";
  if (!attachments)
    count = 0;
  if (count > 0) {
    for (int i = 0; i < count; ++i) {
      struct stat info {};
      if (!attachments[i] || stat(attachments[i], &info) != 0) {
        char text[8192];
        snprintf(text, sizeof text, "The attachment \"%s\" does not exist",
                 attachments[i] ? attachments[i] : "");
        wait->ReportMessage(text);
        return kResultFailed;
      }
    }
    if (!address[0]) {
      wait->ReportMessage("Email address must not be empty");
      return kResultFailed;
    }
  } else if (send && !address[0]) {
    wait->ReportMessage("Email address must not be empty when we are using the send action");
    return kResultFailed;
  }
  std::vector<const char*> argv = {"xdg-email", "--subject", subject, "--body", body};
  for (int i = 0; i < count; ++i) {
    argv.push_back("--attach");
    argv.push_back(attachments[i]);
  }
  if (address[0])
    argv.push_back(address);
  argv.push_back(nullptr);
  // What xdg-email says on failure (no mail program set up, ...) is kept for the message; a file
  // rather than a pipe, since the mail program it starts may hold it open long after.
  const int errors = memfd_create("xdg-email-errors", MFD_CLOEXEC);
  sys::SpawnStdio stdio;
  stdio.err = errors;
  pid_t pid = -1;
  if (!sys::SpawnProcessWithStdio(argv.data(), stdio, &pid)) {
    if (errors >= 0)
      close(errors);
    char text[1024];
    snprintf(text, sizeof text, "%s: xdg-email could not be started.", kScriptProblem);
    wait->ReportMessage(text);
    return kResultFailed;
  }
  // Its end is awaited through its process descriptor, asking for a cancel between steps.
  const int ended = int(syscall(SYS_pidfd_open, pid, 0));
  const int waited =
      ended >= 0 ? PollWait(wait, ended, GetMailProgramTimes().handOverMs) : kResultFailed;
  if (ended >= 0)
    close(ended);
  if (waited != kResultDone) {
    // Still running: the mail program has the message (or the user stopped waiting for it).
    WatchMailProgram(pid, errors);
    return waited == kResultCancelled ? kResultCancelled : kResultDone;
  }
  const int status = sys::WaitForProcessExit(pid);
  if (status != 0) {
    const std::string text = XdgEmailFailureText(status, errors);
    wait->ReportMessage(text.c_str());
  }
  if (errors >= 0)
    close(errors);
  return status == 0 ? kResultDone : kResultFailed;
}

MailProgramTimes GetMailProgramTimes() {
  return g_mailProgramTimes.Get();
}

ScopedRestore SetMailProgramTimesForTesting(const MailProgramTimes& times) {
  return g_mailProgramTimes.OverrideForTesting(times);
}

void SetMailProgramFailureSink(MailProgramFailureSink sink) {
  g_mailProgramFailureSink.store(sink);
}
