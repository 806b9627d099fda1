/*
 * Checks that ServerClient::ParseReply judges a reply as a whole and that ServerReply turns a
 * parsed reply into typed lists and details. Tests of replies wrap a piece of XML in a
 * ParsedReply, which parses it at once, and then hand its request to the getters. The request is
 * the shared state: getters read the parsed elements from it and leave their error text in it, so
 * each case of a table builds a fresh one.
 */
#include "transfer/server/server_reply.h"

#include <gtest/gtest.h>

#include <string>

#include "core/net/server_request.h"
#include "platform/result/operation_result.h"
#include "transfer/server/server_client.h"

namespace {

// A request whose reply (HTTP head and XML) has been received and parsed.
class ParsedReply {
 public:
  // `content` goes in unescaped between the result element and the closing root, so its markup
  // must balance; the unclosed-element case uses this to spoil the whole document. The description
  // "d" is what the result text holds after a successful parse.
  explicit ParsedReply(const std::string& content) {
    request.replyText.AssignCString(
        ("HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n<?xml version=\"1.0\"?>\n<velmora>"
         "<result><command>c</command><success>true</success><description>d</description>"
         "</result>" +
         content + "</velmora>")
            .c_str());
    parsed = ServerClient::ParseReply(nullptr, &request);
  }
  ServerRequest request;
  int parsed;
};

// Returns a std::string so that EXPECT_EQ compares characters; two char pointers would be compared
// by address.
std::string Result(const ServerRequest& request) {
  return request.resultText.c_str();
}

// One reply carries four recordings whose ids have 16, 15, 17 and 1 characters. A bad id or an
// empty value drops none of them, so the list must hold all four in the order of the document.
TEST(ServerReply, RecordingsWithTagsTimesAndIds) {
  ParsedReply reply(
      "<recordinglist>"
      "<recording><id>ABCDEFGHIJKLMNOP</id><uploaduser><email>a@b.c</email><name>Ann</name>"
      "</uploaduser><uploadtime>2026-03-04 05:06:07</uploadtime><filename>one.wav</filename>"
      "<bytecount>1234</bytecount><milliseconds>5678</milliseconds><tags><tag><label>Client"
      "</label><value>Acme &amp; Co</value></tag><tag><label>Rush</label></tag></tags>"
      "<notes>Soon</notes></recording>"
      "<recording><id>ABCDEFGHIJKLMNO</id><uploaduser><email/><name/></uploaduser>"
      "<uploadtime></uploadtime><filename>two.wav</filename><bytecount>0</bytecount>"
      "<milliseconds>0</milliseconds><notes/></recording>"
      "<recording><id>ABCDEFGHIJKLMNOPQ</id><uploaduser><email/><name/></uploaduser>"
      "<uploadtime/><filename/><bytecount/><milliseconds/><notes/></recording>"
      "<recording><id>0</id><uploaduser><email/><name/></uploaduser>"
      "<uploadtime/><filename/><bytecount/><milliseconds/><notes/></recording>"
      "</recordinglist>");
  ASSERT_EQ(kResultDone, reply.parsed);
  LList<ServerRecording> list;
  ASSERT_TRUE(ServerReply::GetRecordingList(&reply.request, &list));
  const ServerRecording* first = list.head;
  ASSERT_NE(nullptr, first);
  EXPECT_TRUE(first->id.IsValid());
  EXPECT_STREQ("ABCDEFGHIJKLMNOP", first->id.Text());
  EXPECT_STREQ("a@b.c", first->uploadEmail.c_str());
  EXPECT_STREQ("Ann", first->uploadName.c_str());
  char shown[ServerReply::kTimeTextSize];
  // The time is checked by formatting it back, so the test does not depend on how a set uploadTime
  // is stored.
  ServerReply::FormatTime(first->uploadTime, shown);
  EXPECT_STREQ("2026-03-04 05:06:07", shown);
  EXPECT_STREQ("one.wav", first->fileName.c_str());
  EXPECT_EQ(1234, first->byteCount);
  EXPECT_EQ(5678, first->milliseconds);
  ASSERT_NE(nullptr, first->tags.head);
  EXPECT_STREQ("Client", first->tags.head->label.c_str());
  EXPECT_STREQ("Acme & Co", first->tags.head->value.c_str());
  ASSERT_NE(nullptr, first->tags.head->next);
  EXPECT_STREQ("Rush", first->tags.head->next->label.c_str());
  // The second tag has no value element at all. That reads as an empty value, whereas a missing
  // label fails the list.
  EXPECT_STREQ("", first->tags.head->next->value.c_str());
  EXPECT_STREQ("Soon", first->notes.c_str());

  // Ids of 15 and 17 characters are not ids; "0" is none.
  const ServerRecording* second = first->next;
  ASSERT_NE(nullptr, second);
  EXPECT_FALSE(second->id.IsValid());
  // An empty uploadtime element is no error: it reads as 0, which FormatTime turns into an empty
  // text.
  EXPECT_EQ(0, second->uploadTime);
  ServerReply::FormatTime(second->uploadTime, shown);
  EXPECT_STREQ("", shown);
  EXPECT_TRUE(second->tags.IsEmpty());
  ASSERT_NE(nullptr, second->next);
  EXPECT_FALSE(second->next->id.IsValid());
  ASSERT_NE(nullptr, second->next->next);
  EXPECT_FALSE(second->next->next->id.IsValid());
  // An id that is not valid keeps its text, so callers must ask IsValid() rather than look for an
  // empty text.
  EXPECT_STREQ("0", second->next->next->id.Text());
  EXPECT_EQ(nullptr, second->next->next->next);
}

// The getter stops at the first required element it cannot find, returns false and names that
// element by its path from the root. Recordings completed before it stay in the list; the one
// being read is not added.
TEST(ServerReply, AMissingElementEndsTheListAndIsNamed) {
  struct Case {
    std::string content;
    std::string result;
    int kept;
  };
  // This passes although its values other than the id are empty and it has no tags: a required
  // element must be present, not filled.
  const std::string whole =
      "<recording><id>ABCDEFGHIJKLMNOP</id><uploaduser><email/><name/></uploaduser>"
      "<uploadtime/><filename/><bytecount/><milliseconds/><notes/></recording>";
  const std::string prefix = "Element not found in response from server:\n";
  // In the second case the middle recording lacks notes, so the first is kept and the whole one
  // after the gap is not reached: 1, not 2. The path goes as deep as the gap, down to the label of
  // a tag. The last case shows that an empty list is a success.
  const Case cases[] = {
      {"", prefix + "velmora/recordinglist", 0},
      {"<recordinglist>" + whole +
           "<recording><id>ABCDEFGHIJKLMNOP</id><uploaduser><email/><name/></uploaduser>"
           "<uploadtime/><filename/><bytecount/><milliseconds/></recording>" +
           whole + "</recordinglist>",
       prefix + "velmora/recordinglist/recording/notes", 1},
      {"<recordinglist><recording><id>ABCDEFGHIJKLMNOP</id><uploaduser><email/></uploaduser>"
       "</recording></recordinglist>",
       prefix + "velmora/recordinglist/recording/uploaduser/name", 0},
      {"<recordinglist><recording><id>ABCDEFGHIJKLMNOP</id><uploaduser><email/><name/>"
       "</uploaduser><uploadtime/><filename/><bytecount/><milliseconds/><tags><tag><value/></tag>"
       "</tags><notes/></recording></recordinglist>",
       prefix + "velmora/recordinglist/recording/tags/tag/label", 0},
      {"<recordinglist></recordinglist>", "d", 0},
  };
  for (const Case& c : cases) {
    ParsedReply reply(c.content);
    ASSERT_EQ(kResultDone, reply.parsed);
    LList<ServerRecording> list;
    // The expected text also gives the expected return value: "d" comes from the reply itself and
    // survives a successful getter, so a different text means failure.
    EXPECT_EQ(c.result == "d", ServerReply::GetRecordingList(&reply.request, &list)) << c.content;
    EXPECT_EQ(c.result, Result(reply.request));
    int kept = 0;
    for (const ServerRecording* r = list.head; r; r = r->next)
      ++kept;
    EXPECT_EQ(c.kept, kept) << c.content;
  }
}

// The elements stand side by side under the root, and each getter picks its own, so four getters
// can work on one parse.
TEST(ServerReply, UsersAttachmentsTranscriptsAndServerDetails) {
  ParsedReply reply(
      "<server><application><name>Velmora Server</name><version><major>5</major><minor>12"
      "</minor></version><sdk>3</sdk></application><machine><name>box</name><description>The box"
      "</description></machine><database><id>DB00000000000001</id></database></server>"
      "<userlist><user><email>t@x</email><name>Tina</name><authority>Administrator</authority>"
      "<roles><speaker/><typist/></roles><comment>hi</comment></user><user><email>s@x</email>"
      "<name>Sam</name><authority>Owner</authority><roles/><comment/></user></userlist>"
      "<attachmentlist><attachment><id>ATT0000000000001</id><recording>REC0000000000001"
      "</recording><filename>a.pdf</filename><bytecount>99</bytecount></attachment>"
      "</attachmentlist>"
      "<transcriptlist><transcript><id>TRN0000000000001</id><recording>REC0000000000001"
      "</recording><status>Transcribing</status><priority>Low</priority><deadline>2026-12-31 "
      "23:59:00</deadline></transcript><transcript><id>TRN0000000000002</id><recording>0"
      "</recording><status>Done</status><priority>Urgent</priority></transcript>"
      "</transcriptlist>");
  ASSERT_EQ(kResultDone, reply.parsed);
  ServerDetails details;
  ASSERT_TRUE(ServerReply::GetServerDetails(&reply.request, &details));
  EXPECT_STREQ("Velmora Server", details.applicationName.c_str());
  EXPECT_EQ(5, details.versionMajor);
  EXPECT_EQ(12, details.versionMinor);
  EXPECT_EQ(3, details.sdkVersion);
  EXPECT_STREQ("box", details.machineName.c_str());
  EXPECT_STREQ("The box", details.machineDescription.c_str());
  EXPECT_STREQ("DB00000000000001", details.databaseId.Text());

  LList<ServerUser> users;
  ASSERT_TRUE(ServerReply::GetUserList(&reply.request, &users));
  ASSERT_NE(nullptr, users.head);
  // Authority is an index into the name table. "Administrator" is 2, while the second user's
  // "Owner" is unknown and gives -1 without failing the list.
  EXPECT_EQ(2, users.head->authority);
  // A role is given by the mere presence of its empty element; an empty roles element gives
  // neither.
  EXPECT_TRUE(users.head->speaker && users.head->typist);
  EXPECT_STREQ("hi", users.head->comment.c_str());
  ASSERT_NE(nullptr, users.head->next);
  EXPECT_EQ(-1, users.head->next->authority);
  EXPECT_FALSE(users.head->next->speaker || users.head->next->typist);

  LList<ServerAttachment> attachments;
  ASSERT_TRUE(ServerReply::GetAttachmentList(&reply.request, &attachments));
  ASSERT_NE(nullptr, attachments.head);
  EXPECT_STREQ("REC0000000000001", attachments.head->recordingId.Text());
  EXPECT_STREQ("a.pdf", attachments.head->fileName.c_str());
  EXPECT_EQ(99, attachments.head->byteCount);

  LList<ServerTranscript> transcripts;
  ASSERT_TRUE(ServerReply::GetTranscriptList(&reply.request, &transcripts));
  const ServerTranscript* first = transcripts.head;
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(2, first->status);
  EXPECT_EQ(0, first->priority);
  char shown[ServerReply::kTimeTextSize];
  ServerReply::FormatTime(first->deadline, shown);
  EXPECT_STREQ("2026-12-31 23:59:00", shown);
  ASSERT_NE(nullptr, first->next);
  // Unknown names become -1 and a missing deadline 0, yet the transcript is still listed, so
  // callers must expect -1 before they use the value as an index.
  EXPECT_EQ(-1, first->next->status);
  EXPECT_EQ(-1, first->next->priority);
  EXPECT_EQ(0, first->next->deadline);
  EXPECT_FALSE(first->next->recordingId.IsValid());

  // A reply without the server element has no details.
  ParsedReply bare("");
  EXPECT_FALSE(ServerReply::GetServerDetails(&bare.request, &details));
  EXPECT_EQ("Element not found in response from server:\nvelmora/server", Result(bare.request));
}

// The status table has the indexes 0 to 3, and one step outside on either side gives an empty
// text, not null. Lookups by name are exact: "assigned" in lower case and an empty authority both
// give -1.
TEST(ServerReply, StatusAndAuthorityTables) {
  EXPECT_STREQ("Unassigned", ServerReply::TranscriptStatusName(0));
  EXPECT_STREQ("Finished", ServerReply::TranscriptStatusName(3));
  EXPECT_STREQ("", ServerReply::TranscriptStatusName(4));
  EXPECT_STREQ("", ServerReply::TranscriptStatusName(-1));
  EXPECT_EQ(1, ServerReply::TranscriptStatusIndex("Assigned"));
  EXPECT_EQ(-1, ServerReply::TranscriptStatusIndex("assigned"));
  EXPECT_EQ(1, ServerReply::AuthorityIndex("Manager"));
  EXPECT_EQ(-1, ServerReply::AuthorityIndex(""));
}

// The parse itself, not a getter, reads the file element. A bad byte count fails the whole reply
// even though its result element says success.
TEST(ServerReply, TheReplyParseReadsResultAndAnnouncedFile) {
  struct Case {
    std::string content;
    int result;
    const char* text;
    uint64_t byteCount;
  };
  // Blanks around the number are accepted, so " 7 " reads as 7, and a missing bytecount counts as
  // 0. An empty one, a negative one and 4294967296, which is one more than 32 bits can hold, are
  // refused.
  const Case cases[] = {
      {"<file><name>a.wav</name><bytecount>10</bytecount><md5hash>x</md5hash></file>", kResultDone,
       "d", 10},
      {"<file><name>a.wav</name><bytecount> 7 </bytecount><md5hash>x</md5hash></file>", kResultDone,
       "d", 7},
      {"<file><name>a.wav</name><bytecount>0</bytecount><md5hash>x</md5hash></file>", kResultDone,
       "d", 0},
      {"<file><name>a.wav</name><md5hash>x</md5hash></file>", kResultDone, "d", 0},
      {"<file><name>a.wav</name><bytecount>-1</bytecount><md5hash>x</md5hash></file>",
       kResultFailed, "Could not parse response from server", 0},
      {"<file><name>a.wav</name><bytecount>4294967296</bytecount><md5hash>x</md5hash></file>",
       kResultFailed, "Could not parse response from server", 0},
      {"<file><name>a.wav</name><bytecount></bytecount><md5hash>x</md5hash></file>", kResultFailed,
       "Could not parse response from server", 0},
      {"<unclosed>", kResultFailed, "Could not parse response from server", 0},
  };
  for (const Case& c : cases) {
    ParsedReply reply(c.content);
    EXPECT_EQ(c.result, reply.parsed) << c.content;
    EXPECT_EQ(c.text, Result(reply.request)) << c.content;
    EXPECT_EQ(c.byteCount, reply.request.expectedFile.byteCount) << c.content;
    // The buffer exists exactly when the accepted count is above 0, so code that uses expectedFile
    // must expect null data for an empty file or a failed parse.
    EXPECT_EQ(c.byteCount != 0, reply.request.expectedFile.buffer.data != nullptr);
  }
}

}  // namespace
