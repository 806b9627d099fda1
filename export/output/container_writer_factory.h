#pragma once

#include <memory>

#include "export/output/container_writer.h"
#include "export/output/writer_selection.h"
#include "export/settings/export_settings.h"

class OutputFileHandle;

// Makes the writer that `selection` names, writing through `handle` (the MP4 and MOV writers with
// the selection's moov reserve; the FFmpeg muxer writer opens `handle`'s temporary file by name).
// Null when that writer is not part of the program: the output then has no writer and the export
// goes to the FFmpeg encode job.
std::unique_ptr<ContainerWriter> CreateContainerWriter(const WriterSelection& selection,
                                                       OutputFileHandle* handle,
                                                       const ExportSettings& settings);
