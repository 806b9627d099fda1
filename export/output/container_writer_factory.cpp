#include "export/output/container_writer_factory.h"

#include "export/mp4/mov_writer.h"
#include "export/mp4/mp4_writer.h"
#include "export/muxer/ffmpeg_muxer_writer.h"
#include "export/vob/vob_writer.h"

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
    case WriterType::kFfmpegMuxer:
      return std::make_unique<FfmpegMuxerWriter>(handle, settings);
    case WriterType::kVob:
      return std::make_unique<VobWriter>(handle, settings);
    // The other container writers join this switch as they are built.
    case WriterType::kAvi:
    case WriterType::kM2ts:
    case WriterType::kNone:
      return nullptr;
  }
  return nullptr;
}
