/*
 * Checks that a request frees what it holds, starts with the right defaults, encodes its
 * parameters in a fixed order and takes in files with their checksums. The tests work on the
 * request's public members and methods alone, with no server involved. The first fills the members
 * by hand, so that it does not depend on AddFile; the others go through the methods and compare
 * exact texts.
 */
#include "core/net/server_request.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace {

// A request filled in every part it owns; the leak checker of the test build fails the test when
// the destructor leaves any of it behind.
TEST(ServerRequest, DestructorReleasesEverythingItHolds) {
  ServerRequest* request = new ServerRequest;
  request->path.AssignCString("/sdk-script-upload");
  request->method = ServerRequest::kMethodPost;
  // The constructor has already stored "sdkver", so this insert also checks that a replaced value
  // is freed.
  request->parameters.Insert("sdkver", LPtr<LLongString>(new LLongString("4")));
  request->parameters.Insert("id", LPtr<LLongString>(new LLongString("0123456789abcdef")));
  // Two parts, so that the destructor has to walk the list and not just free its head.
  for (int i = 0; i < 2; ++i) {
    ServerFilePart* part = new ServerFilePart;
    part->name.AssignCString("notes.txt");
    part->md5.AssignCString("d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_TRUE(part->bytes.Allocate(16));
    part->byteCount = 16;
    request->fileParts.PushFront(part);
  }
  request->replyText.AssignCString("<reply><result code=\"0\">Success</result></reply>");
  strcpy(request->command, "upload");
  request->expectedFile.name.AssignCString("a.dct");
  EXPECT_TRUE(request->expectedFile.buffer.Allocate(32));
  request->expectedFile.byteCount = 32;
  request->resultText.AssignCString("Success");
  // A heap node with a name and an attribute of its own, so that the destructor must free the
  // reply tree below the root with all it holds.
  XmlNode* child = new XmlNode;
  child->SetName("result");
  child->attributes.Insert("code", LPtr<LLongString>(new LLongString("0")));
  request->response.AppendChild(child);
  EXPECT_EQ(2u, [&] {
    unsigned count = 0;
    for (ServerFilePart* part = request->fileParts.head; part; part = part->next)
      ++count;
    return count;
  }());
  // The destructor is what this test is about; without the delete, the leak checker would report
  // the request itself.
  delete request;
}

}  // namespace

namespace {

using tarvel::test::TempPath;
using tarvel::test::WriteFileText;

TEST(ServerRequest, StartsAsAGetWithTheProtocolVersionAndSuccess) {
  ServerRequest request;
  EXPECT_EQ(ServerRequest::kMethodGet, request.method);
  EXPECT_STREQ("4", request.Parameter("sdkver"));
  EXPECT_STREQ("Success", request.resultText.c_str());
  LLongString encoded;
  request.EncodeParameters(&encoded);
  EXPECT_STREQ("sdkver=4", encoded.c_str());
  EXPECT_STREQ("Velmora", request.DisplayName().c_str());
  // The command is read at each call of DisplayName, so the same request now gives the longer
  // form.
  strcpy(request.command, "logon");
  EXPECT_STREQ("Velmora [logon]", request.DisplayName().c_str());
  request.SetResult("%s failed with %d", "Upload", 7);
  EXPECT_STREQ("Upload failed with 7", request.resultText.c_str());
}

TEST(ServerRequest, ParametersAreSortedByNameAndEveryByteIsEncoded) {
  ServerRequest request;
  // Mixes bytes that must be escaped with some that stay as they are: '~', '.', '_', '-' and '!'.
  // The expected text has a space as "%20", not as '+'.
  request.SetParameter("password", "a b&c=d+e/f~g.h_i-j!k");
  // The accented letter is two bytes in UTF-8, C3 and A9, and each gets its own escape.
  request.SetParameter("email", "t\xc3\xa9@example.com");
  request.AddSession("S1");
  // Upper-case 'Z' (0x5A) sorts before lower-case 'e' (0x65), so this comes first although it was
  // set last. Its empty value leaves "Zeta=" with nothing after the sign.
  request.SetParameter("Zeta", "");
  LLongString encoded;
  request.EncodeParameters(&encoded);
  EXPECT_STREQ(
      "Zeta=&email=t%C3%A9%40example.com&password=a%20b%26c%3Dd%2Be%2Ff~g.h_i-j!k&sdkver=4&"
      "session=S1",
      encoded.c_str());
}

TEST(ServerRequest, AddFileReadsTheFileWholeWithItsChecksum) {
  const std::string path = TempPath("notes.txt");
  WriteFileText(path, "The quick brown fox");
  ServerRequest request;
  ASSERT_TRUE(request.AddFile("file", path.c_str(), nullptr));
  // The same file under another prefix: its three parameters stand beside the first set, and the
  // given name wins over the one in the path.
  ASSERT_TRUE(request.AddFile("extra", path.c_str(), "renamed.txt"));
  EXPECT_STREQ("notes.txt", request.Parameter("filename"));
  EXPECT_STREQ("19", request.Parameter("filesize"));
  EXPECT_STREQ("a2004f37730b9445670a738fa0fc9ee5", request.Parameter("filemd5hash"));
  EXPECT_STREQ("renamed.txt", request.Parameter("extraname"));
  const ServerFilePart* first = request.fileParts.head;
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(19u, first->byteCount);
  EXPECT_EQ(0, memcmp("The quick brown fox", first->bytes.data, 19));
  EXPECT_STREQ("a2004f37730b9445670a738fa0fc9ee5", first->md5.c_str());
  // The head is the file added first, so the second call must have appended its part.
  ASSERT_NE(nullptr, first->next);
  EXPECT_STREQ("renamed.txt", first->next->name.c_str());

  // A Windows-style path gives its last component; an empty file is a part of 0 bytes.
  const std::string windows = TempPath("dir\\letter.txt");
  WriteFileText(windows, "");
  ServerRequest empty;
  // An empty name counts as none, so the path is used. On Linux the backslash is an ordinary
  // character of the file name; the request alone treats it as a separator.
  ASSERT_TRUE(empty.AddFile("file", windows.c_str(), ""));
  EXPECT_STREQ("letter.txt", empty.Parameter("filename"));
  EXPECT_STREQ("0", empty.Parameter("filesize"));
  // The MD5 of no bytes at all, which shows that the one-byte block kept for an empty file is not
  // part of the checksum.
  EXPECT_STREQ("d41d8cd98f00b204e9800998ecf8427e", empty.Parameter("filemd5hash"));

  ServerRequest missing;
  EXPECT_FALSE(missing.AddFile("file", TempPath("absent").c_str(), nullptr));
  EXPECT_TRUE(missing.fileParts.IsEmpty());
  // The parameters must be untouched as well as the list, since a name without its file would
  // describe an upload that is not there.
  EXPECT_EQ(nullptr, missing.Parameter("filename"));
}

}  // namespace
