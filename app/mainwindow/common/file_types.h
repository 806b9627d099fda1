#pragma once

// True when the path's extension is ".aif", ".aiff" or ".wav" (any case): the sound files the
// program plays itself.
bool IsAiffOrWavFile(const char* path);
