#include "export/output/container_writer_factory.h"

#include "export/mp4/mov_writer.h"
#include "export/mp4/mp4_writer.h"

std::unique_ptr<ContainerWriter> CreateContainerWriter(const WriterSelection& selection,
                                                       OutputFileHandle* handle,
                                                       const ExportSettings& settings) {
  switch (selection.type) {
    case WriterType::kMp4: {
      auto writer = std::make_unique<Mp4Writer>(handle, settings);
      writer->SetMoovReserve(selection.moovReserve);
      return writer;
    }
    case WriterType::kMov: {
      auto writer = std::make_unique<MovWriter>(handle, settings);
      writer->SetMoovReserve(selection.moovReserve);
      return writer;
    }
    // The other container writers join this switch as they are built.
    case WriterType::kAvi:
    case WriterType::kFfmpegMuxer:
    case WriterType::kVob:
    case WriterType::kM2ts:
    case WriterType::kNone:
      return nullptr;
  }
  return nullptr;
}
