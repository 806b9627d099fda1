/*
 * Maps the selected writer type to a newly made writer, which the caller owns and which receives
 * the output's handle as a plain pointer.
 */
#include "export/output/container_writer_factory.h"

#include "export/avi/avi_writer.h"
#include "export/m2ts/m2ts_writer.h"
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
      // The reserve is set on the concrete type, because ContainerWriter has no such method, and
      // before the caller gets the writer and can run Begin.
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
    case WriterType::kAvi:
      return std::make_unique<AviWriter>(handle, true);
    case WriterType::kM2ts:
      return std::make_unique<M2tsWriter>(handle, settings);
    case WriterType::kNone:
      return nullptr;
  }
  // Reached only for a type value that no case names, which counts as having no writer.
  return nullptr;
}
