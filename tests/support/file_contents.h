#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// Whole-file reading and writing for tests.
namespace tarvel::test {

// The whole content of the file at `path`, or "<missing>" when it cannot be opened.
std::string ReadFileText(const std::string& path);
// Writes `text` as the whole file (created with `mode` when new); the test fails when it cannot.
void WriteFileText(const std::string& path, const std::string& text, mode_t mode = 0600);

// Writes an executable shell script running `body` as `name` in the test's temp folder; returns
// its path.
std::string WriteTempScript(const std::string& name, const std::string& body);

// The same for bytes: empty when the file cannot be read; true when written.
std::vector<uint8_t> ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace tarvel::test
