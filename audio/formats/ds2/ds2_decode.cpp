#include "audio/formats/ds2/ds2_decode.h"

#include <sys/stat.h>
#include <unistd.h>

#include "audio/formats/ds2/ds2_file_decoder.h"
#include "audio/open/open_sound_file_temp_folder.h"
#include "core/files/copy_or_replace_file.h"
#include "core/files/path.h"
#include "core/threads/wait_interface.h"

int DecodeDs2ToRawFile(LWaitInterface* wait, Ds2DecodeRequest& request) {
  if (wait) {
    char name[kPathSize];
    (void)PathGetFileName(name, request.input);  // shown only
    wait->SetStatusText(kDs2DecodeCaption, 0);
    wait->SetStatusText(name, 1);
  }
  // The decoder reads a private copy, so a file that changes meanwhile cannot change under it.
  char folder[kPathSize];
  char copy[kPathSize] = "";
  if (!PathGetFolder(folder, request.output) || !CreateUniqueFileIn(folder, "", copy))
    return 2;
  int blocks = 0;
  Ds2FileDecoder decoder;
  if (CopyOrReplaceFile(request.input, copy) && chmod(copy, 0600) == 0)
    blocks = decoder.DecodeFile(wait, copy, request.output);
  // The rate of the last mode that decoded: a block with an invalid mode ends the file without
  // changing how the blocks before it sound.
  request.rateHz = decoder.GetFrameDecoder().GetRateHz();
  unlink(copy);
  return blocks == 0 ? 2 : 0;
}

int DecodeDs2File(LWaitInterface* wait,
                  const char* input,
                  const char* rawOutput,
                  int32_t* rateHzOut) {
  Ds2DecodeRequest request;
  request.input = input;
  request.output = rawOutput;
  int result = DecodeDs2ToRawFile(wait, request);
  *rateHzOut = request.rateHz;
  return result;
}
