#pragma once

#include "export/mp4/mp4_writer.h"

// The program's own QuickTime movie writer: the MP4 writer's layout and tables with the
// QuickTime file type, handler and sample descriptions. It rewrites the `moov` once per second of
// video time (not of work), and completes the file only in its destructor.
class MovWriter : public Mp4Writer {
 public:
  MovWriter(OutputFileHandle* handle, const ExportSettings& settings);

  // Does nothing: the destructor completes the file. True.
  [[nodiscard]] bool Finish() override;

 protected:
  // The packet's own presentation time in whole seconds.
  int64_t RefreshSecond(const EncodedPacket& packet) override;
};
