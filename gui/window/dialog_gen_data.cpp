#include "gui/window/dialog_gen_data.h"

#include "core/text/utf.h"

void LDialogGenData::Set(const char* titleText,
                         uint32_t widthPoints,
                         uint32_t heightPoints,
                         InitFunction initFunction,
                         int closableFlag) {
  width = widthPoints;
  height = heightPoints;
  // A dialog title is only shown: a longer one is cut, never past the field.
  CopyUtf8Truncated(title, titleText ? titleText : "", kTitleSize);
  closable = closableFlag;
  init = initFunction;
}
