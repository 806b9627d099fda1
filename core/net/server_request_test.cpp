#include "core/net/server_request.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A request filled in every part it owns; the leak checker of the test build fails the test when
// the destructor leaves any of it behind.
TEST(ServerRequest, DestructorReleasesEverythingItHolds) {
  ServerRequest* request = new ServerRequest;
  request->path.AssignCString("/sdk-script-upload");
  request->method = ServerRequest::kMethodPost;
  request->parameters.Insert("sdkver", LPtr<LLongString>(new LLongString("4")));
  request->parameters.Insert("id", LPtr<LLongString>(new LLongString("0123456789abcdef")));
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
  delete request;
}

}  // namespace
