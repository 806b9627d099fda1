#pragma once

#include "audio/stream/sound_source.h"

// Opens a Creative Voice (".voc") file as a source. The file's blocks are indexed once (at most 50
// data blocks) and decoded on demand. Never fails to return one: a silence source with status 4
// (cannot open), 3 (not a Creative Voice file, or no data block), 5 (a file of the other recorder
// family that carries "_VOC_File", for the "devoc" component) or 8 (50 data blocks or more).
// Several files may be open at once. Any thread.
LSoundSource OpenVocFile(const char* path);
