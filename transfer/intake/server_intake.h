#pragma once

#include <cstdint>

#include "transfer/intake/intake_thread.h"

class LWaitInterface;
struct ServerConnection;
struct ServerTranscript;

// The dictation-server source of the intake pass: the typist's transcripts on the server. A
// finished one marks its dictation seen; an assigned one already loaded gets the server's priority
// and deadline in its record; any other assigned one is fetched with its attachments into a
// temporary DCT file and queued with the server's details, and set to "Transcribing" on the
// server. Stateless; runs on the intake thread, reporting through `wait`. Results: 0 done,
// 1 cancelled, 2 failed.
class ServerIntake {
 public:
  static constexpr char kStatusText[] = "Synchronizing with Velmora...";

  // The pass over the server of `section`; on success its database id joins `completed`.
  [[nodiscard]] static int Run(LWaitInterface* wait,
                               KnownServerDictations* known,
                               const char* section,
                               uint16_t budget,
                               CompletedServers* completed);
  // Downloads the recording of `transcript`, builds its DCT file and queues it.
  [[nodiscard]] static int FetchRecording(LWaitInterface* wait,
                                          ServerConnection* connection,
                                          const char* section,
                                          const char* databaseId,
                                          const ServerTranscript& transcript);
};
