// The dictation-server client's reply handling over arbitrary bytes: the reply text (HTTP head
// and XML) through the parse of its result and announced file, then through every list reader,
// whatever the parse said.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/net/server_request.h"
#include "platform/result/operation_result.h"
#include "tests/support/fake_memory_measures.h"
#include "transfer/server/server_client.h"
#include "transfer/server/server_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536)
    return 0;
  // The allocation guard refuses announced files above 128 MB on any machine, so that a large
  // byte count is refused as it would be on a small one rather than tripping the fuzzer's limit.
  static FakeMemoryMeasures* const memory = new FakeMemoryMeasures(256u * 1024 * 1024);
  (void)memory;
  ServerRequest request;
  request.replyText.AppendBytes(reinterpret_cast<const char*>(data), size);
  (void)ServerClient::ReplyComplete(request.replyText);
  const int result = ServerClient::ParseReply(nullptr, &request);
  if (result != kResultDone && result != kResultFailed)
    abort();
  const ServerExpectedFile& file = request.expectedFile;
  if (file.byteCount != 0 && (result != kResultDone || !file.buffer.data ||
                              file.byteCount > ServerRequest::kMaxFileBytes)) {
    abort();
  }
  if (file.byteCount != 0)
    file.buffer.data[file.byteCount - 1] = 0;  // the whole buffer is there to be filled
  char time[ServerReply::kTimeTextSize];
  LLongString session;
  (void)ServerReply::GetSession(&request, &session);
  ServerDetails details;
  (void)ServerReply::GetServerDetails(&request, &details);
  LList<ServerUser> users;
  (void)ServerReply::GetUserList(&request, &users);
  LList<ServerRecording> recordings;
  (void)ServerReply::GetRecordingList(&request, &recordings);
  for (const ServerRecording* recording = recordings.head; recording; recording = recording->next)
    ServerReply::FormatTime(recording->uploadTime, time);
  LList<ServerAttachment> attachments;
  (void)ServerReply::GetAttachmentList(&request, &attachments);
  LList<ServerTranscript> transcripts;
  (void)ServerReply::GetTranscriptList(&request, &transcripts);
  for (const ServerTranscript* transcript = transcripts.head; transcript;
       transcript = transcript->next) {
    ServerReply::FormatTime(transcript->deadline, time);
  }
  return 0;
}
