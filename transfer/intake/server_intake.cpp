/*
 * Fetches assigned dictations from a dictation server and matches the server's list against the
 * local records. A run logs on, asks for the server's details and its transcript list, walks the
 * list and logs off. Transcripts with a local record only have their priority and deadline updated
 * and are marked as seen; others are downloaded, packed with their attachments into a temporary
 * DCT file and queued for loading. The server is entered as completed only after the whole list
 * was walked, which lets the caller tell a withdrawn dictation from a failed connection.
 */
#include "transfer/intake/server_intake.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "audio/cache/render_stream_to_sink.h"
#include "audio/open/open_sound_file.h"
#include "audio/stream/sound_sink.h"
#include "audio/stream/sound_source.h"
#include "core/files/caches_folder.h"
#include "core/files/fd_io.h"
#include "core/files/path.h"
#include "core/net/server_request.h"
#include "core/settings/ini_file.h"
#include "core/threads/wait_interface.h"
#include "dictation/dct/dct_channel_sink.h"
#include "dictation/dct/dct_file.h"
#include "dictation/queue/load_job.h"
#include "dictation/queue/load_queue.h"
#include "dictation/record/dictation.h"
#include "platform/result/operation_result.h"
#include "transfer/server/server_client.h"
#include "transfer/server/server_connection.h"
#include "transfer/server/server_reply.h"
#include "transfer/server/server_requests.h"

namespace {

constexpr int kStatusAssigned = 1;
constexpr int kStatusTranscribing = 2;
constexpr int kStatusFinished = 3;
// mkostemps replaces the six X, which must stand directly before the extension.
constexpr char kTempPattern[] = "0XXXXXX";
constexpr int kSenderNameField = 0;
constexpr int kSenderEmailField = 1;

int Fail(LWaitInterface* wait, const char* text) {
  wait->ReportMessage(text);
  return kResultFailed;
}

// A new empty file in the Caches folder named from the temporary pattern and `extension`.
bool NewTempFile(const char* extension, char (&out)[kPathSize]) {
  // On success the file exists and belongs to the caller, who has to remove it or pass it on.
  char caches[kPathSize];
  if (!GetCachesFolder(caches) || !PathJoin(out, caches, kTempPattern, extension))
    return false;
  const int fd = mkostemps(out, static_cast<int>(strlen(extension)), O_CLOEXEC);
  if (fd < 0)
    return false;
  close(fd);
  return true;
}

// The local time's offset from UTC at `when`, in seconds.
long LocalOffset(time_t when) {
  // The offset includes daylight saving time at `when`, so it can differ from the offset that
  // applies now.
  struct tm local;
  return localtime_r(&when, &local) ? local.tm_gmtoff : 0;
}

// The recording's audio from the file at `audioPath` as a DCT file at `dctPath`.
bool WriteTempDct(LWaitInterface* wait,
                  const char* audioPath,
                  const DctRecord& header,
                  const char* dctPath) {
  LSoundSource audio;
  if (OpenSoundFile(&audio, audioPath, wait, /*quiet=*/true, "") != kResultDone)
    return false;
  RenderStreamParams params;
  params.source = audio;
  params.sink = DctChannelSink::Create(audio.GetRate(), audio.GetChannels(), header, dctPath);
  const int result = RenderStreamToSink(wait, params);
  // The sink is finished even after a failed or cancelled rendering, and its result counts too:
  // audio that rendered fully but could not be completed on disk is a failure.
  const bool written = FinishSink(params.sink);
  return result == kResultDone && written;
}

}  // namespace

// Returns kResultDone only once the load job is queued. The steps run so that the server's status
// changes only after a complete DCT file exists; a failure before that leaves the transcript's
// status alone, and a later pass can fetch it again. Failures are reported here, so the caller
// need not report them.
int ServerIntake::FetchRecording(LWaitInterface* wait,
                                 ServerConnection* connection,
                                 const char* section,
                                 const char* databaseId,
                                 const ServerTranscript& transcript) {
  const char* recordingId = transcript.recordingId.Text();
  ServerRequest details;
  server_requests::RecordingDetails(&details, recordingId);
  int result = ServerClient::GetRecordingDetails(wait, connection, &details);
  if (result != kResultDone)
    return ReportServerRequest(wait, result, details);
  LList<ServerRecording> recordings;
  if (!ServerReply::GetRecordingList(&details, &recordings))
    return ReportServerRequest(wait, kResultFailed, details);
  if (recordings.IsEmpty())
    return Fail(wait, "Recording details not found");
  const ServerRecording& recording = *recordings.head;

  ServerRequest download;
  server_requests::RecordingDownload(&download, recordingId);
  result = ServerClient::DownloadRecording(wait, connection, &download);
  if (result != kResultDone)
    return ReportServerRequest(wait, result, download);
  // The audio is opened by its extension, which only the recording's name gives.
  char safeName[kPathSize];
  // Starts empty, so a recording without a usable name gets a temporary file without an extension.
  char extension[kPathSize] = {};
  if (PathToSafeFileName(recording.fileName.c_str(), safeName))
    (void)PathGetExtension(extension, safeName);
  char audioPath[kPathSize];
  if (!NewTempFile(extension, audioPath))
    return Fail(wait, "Opening temporary file failed.");
  // Declared right after the file is created, so that each later return, successful or not,
  // removes the downloaded audio. The load job needs only the DCT file.
  struct AudioFileRemover {
    const char* path;
    ~AudioFileRemover() { unlink(path); }
  } removeAudio{audioPath};
  {
    // The block closes the file before WriteTempDct opens it again by path.
    const int fd = open(audioPath, O_WRONLY | O_TRUNC | O_CLOEXEC);
    const bool written = fd >= 0 && WriteFully(fd, download.expectedFile.buffer.data,
                                               download.expectedFile.byteCount);
    if (fd >= 0)
      close(fd);
    if (!written)
      return Fail(wait, "Writing downloaded data to temporary file failed.");
  }

  DctRecord header;
  CopyBounded(header.name, recording.fileName.c_str(), sizeof header.name);
  CopyBounded(header.fields[kSenderNameField], recording.uploadName.c_str(),
              sizeof header.fields[0]);
  CopyBounded(header.fields[kSenderEmailField], recording.uploadEmail.c_str(),
              sizeof header.fields[0]);
  header.notes.Assign(recording.notes);
  // Without an upload time the header keeps the creation time it was constructed with.
  if (recording.uploadTime > 0)
    header.created = recording.uploadTime;
  // A negative result means there is no local counterpart; the header then keeps its default
  // priority.
  const int local = ServerPriority::ToLocal(transcript.priority);
  if (local >= 0)
    header.priority = static_cast<uint8_t>(local);

  ServerRequest attachmentDetails;
  server_requests::AttachmentDetails(&attachmentDetails, recordingId);
  // The attachments are fetched before the DCT file is written because they are part of the header
  // handed to its sink. One that fails gives up the whole recording, so no dictation is queued
  // with attachments missing.
  result = ServerClient::GetAttachmentDetails(wait, connection, &attachmentDetails);
  if (result != kResultDone)
    return ReportServerRequest(wait, result, attachmentDetails);
  LList<ServerAttachment> attachments;
  if (!ServerReply::GetAttachmentList(&attachmentDetails, &attachments))
    return ReportServerRequest(wait, kResultFailed, attachmentDetails);
  for (ServerAttachment* attachment = attachments.head; attachment; attachment = attachment->next) {
    ServerRequest attachmentDownload;
    server_requests::AttachmentDownload(&attachmentDownload, attachment->id.Text());
    result = ServerClient::DownloadAttachment(wait, connection, &attachmentDownload);
    if (result != kResultDone)
      return ReportServerRequest(wait, result, attachmentDownload);
    char name[kPathSize];
    // The attachment's name comes from the server and is made safe before it is stored in the
    // header.
    if (!PathToSafeFileName(attachment->fileName.c_str(), name) ||
        !header.AddAttachment(name, attachmentDownload.expectedFile.buffer.data,
                              attachmentDownload.expectedFile.byteCount))
      return Fail(wait, "Parsing attachment data failed.");
  }

  char dctPath[kPathSize];
  if (!NewTempFile(".dct", dctPath))
    return Fail(wait, "Creating temporary DCT file failed.");
  if (!WriteTempDct(wait, audioPath, header, dctPath)) {
    // A failed rendering may leave a partial file behind.
    unlink(dctPath);
    // A cancel also makes the rendering fail, but it is not an error and must not be shown as one.
    if (wait->IsCancelled())
      return kResultCancelled;
    wait->ReportMessage("Reading downloaded data failed.");
    return kResultFailed;
  }

  ServerRequest status;
  server_requests::TranscriptStatus(&status, transcript.id.Text(), kStatusTranscribing);
  result = ServerClient::SetTranscriptStatus(wait, connection, &status);
  // The dictation is not queued if the server did not accept the new status, so the finished DCT
  // file is dropped as well.
  if (result != kResultDone) {
    unlink(dctPath);
    return ReportServerRequest(wait, result, status);
  }

  LoadJob job;
  CopyBounded(job.filePath, dctPath, sizeof job.filePath);
  // The DCT file passes to the load queue with this flag, which is why the success path does not
  // unlink it.
  job.deleteAfterLoad = true;
  job.databaseId.Assign(databaseId);
  CopyBounded(job.incomingSection, section, sizeof job.incomingSection);
  job.recordingId.Assign(recordingId);
  job.transcriptId.Assign(transcript.id.Text());
  CopyBounded(job.dictationName, recording.fileName.c_str(), sizeof job.dictationName);
  CopyBounded(job.senderEmail, recording.uploadEmail.c_str(), sizeof job.senderEmail);
  CopyBounded(job.senderName, recording.uploadName.c_str(), sizeof job.senderName);
  job.priority = transcript.priority;
  job.deadline = transcript.deadline;
  job.notes.Assign(recording.notes);
  LoadQueue::Instance().Add(job);
  return kResultDone;
}

int ServerIntake::Run(LWaitInterface* wait,
                      KnownServerDictations* known,
                      const char* section,
                      uint16_t budget,
                      CompletedServers* completed) {
  wait->SetStatusText(kStatusText, 0);
  ServerConnection connection;
  ServerRequest logon;
  server_requests::LogonFromSection(&logon, &connection, section);
  int result = ServerClient::Logon(wait, &connection, &logon);
  // Without a logon there is no session to end. Every path after this point runs through the
  // logoff below.
  if (result != kResultDone)
    return ReportServerRequest(wait, result, logon);

  ServerRequest detailsRequest;
  server_requests::ServerDetails(&detailsRequest);
  result = ServerClient::GetServerDetails(wait, &connection, &detailsRequest);
  ServerDetails details;
  // An answer that can't be parsed counts as a failed request, so the transcript list is not asked
  // for.
  if (result == kResultDone && !ServerReply::GetServerDetails(&detailsRequest, &details))
    result = kResultFailed;
  ServerRequest transcriptRequest;
  LList<ServerTranscript> transcripts;
  if (result == kResultDone) {
    server_requests::TranscriptDetails(&transcriptRequest, false, true);
    result = ServerClient::GetTranscriptDetails(wait, &connection, &transcriptRequest);
    if (result == kResultDone && !ServerReply::GetTranscriptList(&transcriptRequest, &transcripts))
      result = kResultFailed;
    (void)ReportServerRequest(wait, result, transcriptRequest);
  } else {
    (void)ReportServerRequest(wait, result, detailsRequest);
  }

  // Successful fetches still allowed; signed, so that no failure can turn it into many.
  int fetchesLeft = budget;
  bool fetching = true;
  // After a failed request the loop gets no list and control goes straight to the logoff.
  for (ServerTranscript* transcript = result == kResultDone ? transcripts.head : nullptr;
       transcript; transcript = transcript->next) {
    if (wait->IsCancelled()) {
      result = kResultCancelled;
      break;
    }
    const auto found = known->find(transcript->recordingId.Text());
    if (transcript->status == kStatusFinished) {
      if (found != known->end())
        found->second.seen = true;
      continue;
    }
    // A known dictation with such a status is not marked as seen, so it is reported as withdrawn
    // if the run completes.
    if (transcript->status != kStatusAssigned && transcript->status != kStatusTranscribing)
      continue;  // unassigned, or a status this program does not know
    if (found != known->end()) {
      const char* path = found->second.recordPath.c_str();
      const int local = ServerPriority::ToLocal(transcript->priority);
      if (local >= 0)
        IniFile::WriteInt(path, Dictation::kFileSection, "priority", local);
      // The record holds the deadline shifted to local time: with an offset of 7200, 1700000000 is
      // stored as 1700007200. A missing deadline leaves the stored one alone.
      if (transcript->deadline > 0)
        IniFile::WriteInt64(path, Dictation::kFileSection, "deadline",
                            transcript->deadline + LocalOffset(transcript->deadline));
      found->second.seen = true;
      continue;
    }
    // A recording fetched by an earlier pass whose load has not finished has no record yet.
    if (!fetching || LoadQueue::Instance().HoldsRecording(transcript->recordingId.Text()))
      continue;
    const int fetched =
        FetchRecording(wait, &connection, section, details.databaseId.Text(), *transcript);
    // Only a cancel ends the walk. Another failure leaves `result` as it is, because the list
    // itself is still good for finding withdrawn dictations.
    if (fetched == kResultCancelled) {
      result = kResultCancelled;
      break;
    }
    // Failed fetches don't use up the budget. With a budget of 1, a failed first transcript lets
    // the second be tried; when that succeeds, the count drops to 0 and the third is not fetched.
    if (budget != kFetchAll && fetched == kResultDone && --fetchesLeft <= 0)
      fetching = false;
  }
  // A cancelled or failed run must not be entered, since dictations it did not reach would count
  // as withdrawn.
  if (result == kResultDone)
    completed->insert(details.databaseId.Text());
  ServerRequest logoff;
  server_requests::Logoff(&logoff);
  (void)ServerClient::Logoff(wait, &connection, &logoff);
  // The logoff's own result is ignored, so it can't turn a completed run into a failed one.
  if (result == kResultDone)
    wait->SetStatusText("Done", 0);
  return result;
}
