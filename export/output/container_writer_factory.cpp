#include "export/output/container_writer_factory.h"

std::unique_ptr<ContainerWriter> CreateContainerWriter(const WriterSelection& selection,
                                                       OutputFileHandle* /*handle*/,
                                                       const ExportSettings& /*settings*/) {
  switch (selection.type) {
    // None of the program's own container writers is built yet; each joins this switch.
    case WriterType::kAvi:
    case WriterType::kMp4:
    case WriterType::kMov:
    case WriterType::kFfmpegMuxer:
    case WriterType::kVob:
    case WriterType::kM2ts:
    case WriterType::kNone:
      return nullptr;
  }
  return nullptr;
}
