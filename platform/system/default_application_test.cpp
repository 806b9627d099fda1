/*
 * Checks the xdg-mime command line built from a list of extensions, the result when the tool
 * cannot be started, and that the type table agrees with the packaging files. The first two tests
 * put a recording program in the tool's place; the last reads the packaging sources as text.
 */
#include "platform/system/default_application.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tests/support/recording_program_for_testing.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::RecordingProgram;
using tarvel::test::SourcePath;

// A file that cannot be opened gives an empty string, so callers must check for that before they
// search the text.
std::string ReadSourceText(const std::string& relative) {
  std::ifstream in(SourcePath(relative));
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(DefaultApplicationTest, XdgMimeGetsTheTypesOfOurExtensionsAsArguments) {
  RecordingProgram xdgMime("xdg-mime");
  // ".DSS" shows that case is ignored. ".wav" and the empty string have no type and drop out, so
  // six extensions become four type arguments in their original order.
  const char* const extensions[] = {".dct", ".DSS", ".wav", ".dvs", ".msv", ""};
  ASSERT_TRUE(sys::SetDefaultApplicationForExtensions(extensions, std::size(extensions)));
  EXPECT_EQ(xdgMime.WaitForArguments(),
            "default\ncom.Orvanto.tarvel.desktop\naudio/x-tarvel-dct\naudio/x-tarvel-dss\n"
            "audio/x-tarvel-dvs\naudio/x-tarvel-msv\n");

  // Nothing of ours among the extensions: the tool is not started.
  xdgMime.Clear();
  const char* const others[] = {".wav", ".mp3"};
  EXPECT_FALSE(sys::SetDefaultApplicationForExtensions(others, std::size(others)));
  EXPECT_EQ(xdgMime.WaitForArguments(200), "");
}

TEST(DefaultApplicationTest, WithoutXdgMimeNothingIsStarted) {
  RecordingProgram missing("xdg-mime", /*script=*/false, /*onlyOnPath=*/true);
  // This extension has a type, so a false result can only come from the failed start.
  const char* const extensions[] = {".dct"};
  EXPECT_FALSE(sys::SetDefaultApplicationForExtensions(extensions, std::size(extensions)));
}

// The types the program asks for are the ones its packaging declares, with their globs.
TEST(DefaultApplicationTest, PackagingDeclaresEveryTypeWithItsGlob) {
  const std::string mimeInfo = ReadSourceText("packaging/tarvel-dictations.xml");
  const std::string desktop = ReadSourceText("packaging/com.Orvanto.tarvel.desktop");
  ASSERT_FALSE(mimeInfo.empty());
  ASSERT_FALSE(desktop.empty());
  for (const char* extension : {".dct", ".dss", ".dvs", ".msv"}) {
    const char* type = sys::DictationMimeType(extension);
    ASSERT_NE(type, nullptr) << extension;
    const std::string opening = std::string("<mime-type type=\"") + type + "\">";
    const size_t at = mimeInfo.find(opening);
    ASSERT_NE(at, std::string::npos) << type;
    // Cutting the text at the closing tag ties the glob to this type, so a glob in a neighbouring
    // element cannot satisfy the check.
    const std::string element = mimeInfo.substr(at, mimeInfo.find("</mime-type>", at) - at);
    EXPECT_NE(element.find(std::string("<glob pattern=\"*") + extension + "\"/>"),
              std::string::npos)
        << type;
    // The semicolon ends the entry, so a longer type that merely begins with this one does not
    // match.
    EXPECT_NE(desktop.find(std::string(type) + ";"), std::string::npos) << type;
  }
  EXPECT_NE(desktop.find("\nExec=tarvel "), std::string::npos);
  EXPECT_EQ(sys::DictationMimeType(".wav"), nullptr);
  EXPECT_EQ(sys::DictationMimeType(nullptr), nullptr);
}

}  // namespace
