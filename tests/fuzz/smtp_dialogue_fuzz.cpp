// A whole SMTP conversation with a relay on 127.0.0.1 that answers from the input: the greeting,
// EHLO or HELO and the capabilities, STARTTLS, AUTH LOGIN, and the replies to MAIL, RCPT, DATA and
// the message's end, each reply sent after the client's command as a server sends it. The first
// byte chooses the request: bit 0 a user (EHLO and AUTH LOGIN), bit 1 encryption asked for, bit 2
// an 8-bit body, bit 3 a second recipient, bit 4 an attachment. The rest is the peer's script
// (tests/fuzz/loopback_peer_fuzzing.h). A send either succeeds or fails with a message; it never
// reports a cancel nobody asked for.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/threads/default_wait.h"
#include "platform/result/operation_result.h"
#include "platform/testing/scoped_restore.h"
#include "tests/fuzz/fuzz_temp_folder.h"
#include "tests/fuzz/loopback_peer_fuzzing.h"
#include "transfer/mail/smtp_request.h"
#include "transfer/mail/smtp_timeouts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536)
    return 0;
  static fuzzing::LoopbackPeer* const peer = new fuzzing::LoopbackPeer(true, fuzzing::LineEnd);
  static const std::string attachment = [] {
    const uint8_t sound[] = {'R', 'I', 'F', 'F', 0, 1, 2, 3, 0xFF};
    return WriteFuzzFile("sound.wav", sound, sizeof sound);
  }();
  // The peer answers within milliseconds on the loopback: a wait that runs out is a stall of
  // the script, which costs no more than this.
  SmtpTimeouts timeouts;
  timeouts.connectMs = 300;
  timeouts.commandSendMs = 300;
  timeouts.replyMs = 300;
  timeouts.startTlsReplyMs = 300;
  timeouts.tlsHandshakeMs = 300;
  auto restore = SetSmtpTimeoutsForTesting(timeouts);

  const uint8_t flags = data[0];
  SmtpRequest request;
  snprintf(request.Host, sizeof request.Host, "127.0.0.1:%u", peer->Port());
  if (flags & 1) {
    snprintf(request.UserName, sizeof request.UserName, "typist@example.com");
    snprintf(request.Password, sizeof request.Password, "secret");
  }
  request.UseSsl = (flags & 2) ? 1 : 0;
  request.To = (flags & 8) ? "doctor@example.org, office@example.org" : "doctor@example.org";
  request.From = "typist@example.com";
  request.Subject = "Transcript 12";
  request.Body = (flags & 4) ? "Dict\xC3\xA9\x65\r\n.dot line\r\nend" : "Dear Sir,\r\nthe text.";
  const char* attachments[] = {attachment.c_str()};
  if (flags & 16) {
    request.Attachments = attachments;
    request.AttachmentCount = 1;
  }

  peer->Start(
      fuzzing::ConnectionScript(std::string(reinterpret_cast<const char*>(data) + 1, size - 1)));
  LDefaultWait wait;
  const int result = SmtpSendMail(&wait, request);
  peer->Stop();
  if (result != kResultDone && result != kResultFailed)
    abort();
  return 0;
}
