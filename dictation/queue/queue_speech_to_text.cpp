/*
 * Queues a record's audio file for speech-to-text; if its path cannot be built, `speech` stays
 * unchanged.
 */
#include "dictation/queue/speech_queue.h"
#include "dictation/record/dictation.h"
#include "dictation/record/record_files.h"

void Dictation::QueueSpeechToText() {
  SpeechJob job;
  if (!RecordSiblingPath(path, kAudioSuffix, job.wavFilePath))
    return;
  SpeechQueue::Instance().Add(job);
  speech = 0;
}
