/*
 * Tests loading, cancelling and writing XML documents through real files and in-memory text. Trees
 * are compared as strings made by Dump, so a failed comparison shows the whole structure. Fixed
 * cases cover the return codes and the memory limit, while RandomDocument builds seeded documents
 * for the round trip, whose written files are finally given to xmllint.
 */
#include "core/xml/xml_document.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/process/system_command.h"
#include "tests/support/fake_memory_measures.h"
#include "tests/support/temp_home.h"

namespace {

// Renders the children of `node`, not the node itself, by recursion. An element `a` with attribute
// x="1" and the text hi becomes (a x=[1](#text [hi])), and "*" after a name marks preserveSpace. A
// null attribute value and an empty one look the same here.
std::string Dump(const XmlNode& node) {
  std::string out;
  for (const XmlNode* child = node.firstChild; child; child = child->next) {
    out += "(";
    out += child->name ? child->name : "#text";
    if (child->preserveSpace)
      out += "*";
    for (const StringTreeNode* a = child->attributes.First(); a; a = StringTree::Next(a))
      out += std::string(" ") + a->Key() + "=[" + (a->Value() ? a->Value() : "") + "]";
    if (child->text)
      out += std::string(" [") + child->text + "]";
    out += Dump(*child) + ")";
  }
  return out;
}

// The temporary stream is closed at the end of its statement, so the bytes have been handed to the
// file before the path is returned. Binary mode and the string's own length keep line ends and
// embedded NULs as given.
std::string WriteFile(const std::string& name, const std::string& bytes) {
  const std::string path = tarvel::test::TempPath(name);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Answers "not cancelled" a fixed number of times and "cancelled" from then on, so a test can
// choose the point at which a load stops. Sleep uses up an answer as well.
class CancelAfter : public LWaitInterface {
 public:
  explicit CancelAfter(int answers) : answers_(answers) {}
  bool IsCancelled() override { return answers_-- <= 0; }
  bool Sleep(int) override { return IsCancelled(); }
  int WaitFd(LPipePair, int) override { return kWaitTimedOut; }
  int WaitFds(LPollSet*, int) override { return kWaitTimedOut; }

 private:
  int answers_;
};

TEST(XmlDocumentLoadFile, ParsesAFileAndReportsWhyOneIsNotLoaded) {
  char error[XmlDocument::kErrorSize];
  XmlNode root;
  const std::string missing = tarvel::test::TempPath("missing.xml");
  EXPECT_EQ(XmlDocument::LoadFile(&root, nullptr, missing.c_str(), error), 2);
  EXPECT_EQ(std::string(error), "File does not exist: " + missing);

  // A UTF-16 file with a byte-order mark is read as UTF-8.
  const std::string utf16 =
      WriteFile("u16.xml", std::string("\xFF\xFE<\0a\0>\0\xE9\0<\0/\0a\0>\0", 18));
  // The same root serves again: the Dump below also shows that the failed load added nothing to
  // it.
  EXPECT_EQ(XmlDocument::LoadFile(&root, nullptr, utf16.c_str(), error), 0);
  EXPECT_STREQ(error, "");
  EXPECT_EQ(Dump(root), "(a(#text [\xC3\xA9]))");

  // The end tag </a> closes <b>, whichever name it carries, so <a> then runs into the end of the
  // text. The first error is the one reported, and a syntax error still returns 0.
  XmlNode broken;
  const std::string bad = WriteFile("bad.xml", "<a>\n<b></a>");
  EXPECT_EQ(XmlDocument::LoadFile(&broken, nullptr, bad.c_str(), error), 0);
  EXPECT_STREQ(error,
               "Ln 2, Col 8: Element <b> should be terminated with </b>, was with a. Check you "
               "have terminated your element properly.");
}

TEST(XmlDocumentLoadFile, RefusesAFileWithoutTwentyTimesItsSizeInMemory) {
  const std::string path = WriteFile("big.xml", std::string(1000, 'x'));
  char error[XmlDocument::kErrorSize];
  XmlNode root;
  {
    FakeMemoryMeasures memory(20000);  // exactly 20 times the size is not enough
    EXPECT_EQ(XmlDocument::LoadFile(&root, nullptr, path.c_str(), error), 2);
    EXPECT_STREQ(error, "Conversion failed. Low memory. The file is too large to convert.");
  }
  // The first fake is destroyed at the closing brace above, before this one is made. One byte over
  // the limit is enough to load.
  FakeMemoryMeasures memory(20001);
  EXPECT_EQ(XmlDocument::LoadFile(&root, nullptr, path.c_str(), error), 0);
}

TEST(XmlDocumentLoadFile, StopsWhenCancelled) {
  std::string text = "<r>";
  for (int i = 0; i < 2000; ++i)
    text += "<item n=\"" + std::to_string(i) + "\"/>";
  text += "</r>";
  const std::string path = WriteFile("long.xml", text);
  char error[XmlDocument::kErrorSize];

  XmlNode before;
  CancelAfter atOnce(0);
  // The first question comes before the file is read, so the root must stay empty.
  EXPECT_EQ(XmlDocument::LoadFile(&before, &atOnce, path.c_str(), error), 1);
  EXPECT_EQ(before.firstChild, nullptr);

  XmlNode during;
  CancelAfter later(5);  // no five times: twice before the parse, three times in it
  EXPECT_EQ(XmlDocument::LoadFile(&during, &later, path.c_str(), error), 1);
  // An ASSERT, because the loop below dereferences this node.
  ASSERT_NE(during.firstChild, nullptr);
  int items = 0;
  for (XmlNode* item = during.firstChild->firstChild; item; item = item->next)
    ++items;
  EXPECT_GT(items, 0);     // what was built stays
  EXPECT_LT(items, 2000);  // but the parse stopped early
}

// Random well-formed documents with one root element: parse, write, parse again must give the same
// tree, and the written text must satisfy an independent XML checker.
class RandomDocument {
 public:
  // The seed alone decides the document, so a failing one can be made again from its number.
  explicit RandomDocument(uint32_t seed) : random_(seed) {}

  std::string Make() {
    std::string out;
    if (Chance(2))
      out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    if (Chance(3))
      out += "<!-- top" + Word() + " -->\n";
    Element(&out, 0);
    out += "\n";
    return out;
  }

 private:
  bool Chance(int oneIn) { return random_() % oneIn == 0; }
  int Below(int n) { return static_cast<int>(random_() % n); }

  std::string Name() {
    static const char kFirst[] = "abcdefghijklmnopqrstuvwxyzABCXYZ_";
    static const char kRest[] = "abcdefghijklmnopqrstuvwxyz0123456789_.-";
    std::string name(1, kFirst[Below(sizeof kFirst - 1)]);
    for (int i = Below(6); i > 0; --i)
      name += kRest[Below(sizeof kRest - 1)];
    return name;
  }

  std::string Word() {
    // No piece holds "-", "]" or ">", so a word cannot end the comment or CDATA section it is put
    // in.
    static const char* kPieces[] = {"a", "Z", "9", "\xC3\xA9", "\xE2\x82\xAC", " ", ".", ";"};
    std::string word;
    for (int i = 1 + Below(5); i > 0; --i)
      word += kPieces[Below(8)];
    return word;
  }

  // Escaped character data with a letter in it, so it is never blank only.
  std::string Text(bool inAttribute, char quote) {
    static const char* kPieces[] = {"x",     "&amp;",  "&lt;",     "&gt;", "&quot;", "&apos;",
                                    "&#65;", "&#xE9;", "\xC3\xB6", " ",    "'",      "\"",
                                    ">",     "q r",    "\t",       "\n"};
    // The letters at both ends keep blanks away from the edges of the value, where trimming could
    // change it.
    std::string text = "w";
    for (int i = Below(8); i > 0; --i) {
      std::string piece = kPieces[Below(16)];
      // Only the quote that delimits the value must be escaped, as it would end the value early;
      // the other kind stays raw to exercise the parser.
      if (inAttribute && piece.size() == 1 && piece[0] == quote)
        piece = quote == '"' ? "&quot;" : "&apos;";
      if (!inAttribute && piece == "\"")
        piece = "&quot;";
      text += piece;
    }
    return text + "k";
  }

  void Element(std::string* out, int depth) {
    const std::string name = Name();
    *out += "<" + name;
    std::vector<std::string> used;
    for (int i = Below(4); i > 0; --i) {
      std::string attribute = Name();
      bool seen = false;
      for (const std::string& u : used)
        seen |= u == attribute;
      // A repeated attribute is not well-formed, and names beginning with "xml" are reserved by
      // the standard.
      if (seen || attribute.rfind("xml", 0) == 0)
        continue;
      used.push_back(attribute);
      const char quote = Chance(2) ? '"' : '\'';
      *out += " " + attribute + "=" + quote + Text(true, quote) + quote;
    }
    // Elements at depth 5 are closed at once, which bounds the recursion to six levels including
    // the root.
    if (depth > 4 || Chance(4)) {
      *out += "/>";
      return;
    }
    *out += ">";
    for (int i = Below(5); i > 0; --i) {
      switch (Below(5)) {
        case 0:
          *out += Text(false, 0);
          break;
        case 1:
          *out += "<!--" + Word() + "-->";
          break;
        // Markup characters stand unescaped here, so the section must be written back raw to
        // survive.
        case 2:
          *out += "<![CDATA[" + Word() + "<&>]]>";
          break;
        // Two of the five values come here, making child elements the likeliest content.
        default:
          *out += "\n" + std::string(depth + 1, '\t');
          Element(out, depth + 1);
      }
    }
    *out += "</" + name + ">";
  }

  std::mt19937 random_;
};

// Each seed goes through parse, write, parse and write. Equal dumps show that writing lost nothing
// the tree holds, and equal texts show that the output is already stable after one pass.
TEST(XmlDocumentRoundTrip, ParseWriteParseKeepsTheTreeAndWritesWellFormedXml) {
  constexpr int kDocuments = 150;
  std::vector<std::string> writtenPaths;
  for (int seed = 1; seed <= kDocuments; ++seed) {
    const std::string source = RandomDocument(seed).Make();
    XmlNode first;
    char error[XmlDocument::kErrorSize];
    ASSERT_EQ(XmlDocument::Parse(&first, nullptr, source.c_str(), error), 0);
    ASSERT_STREQ(error, "") << source;

    LLongString written;
    XmlDocument::Write(first, &written);
    XmlNode second;
    ASSERT_EQ(XmlDocument::Parse(&second, nullptr, written.c_str(), error), 0);
    ASSERT_STREQ(error, "") << written.c_str();
    ASSERT_EQ(Dump(second), Dump(first)) << source << "\n---\n" << written.c_str();

    LLongString rewritten;
    XmlDocument::Write(second, &rewritten);
    EXPECT_STREQ(rewritten.c_str(), written.c_str());
    writtenPaths.push_back(WriteFile("doc" + std::to_string(seed) + ".xml", written.c_str()));
  }

  // The pointers refer to strings inside writtenPaths, which must not change until the command has
  // run. A single run checks all the files, and --noout suppresses the document output.
  std::vector<const char*> argv = {"xmllint", "--noout"};
  for (const std::string& path : writtenPaths)
    argv.push_back(path.c_str());
  argv.push_back(nullptr);
  EXPECT_TRUE(RunSystemCommand(argv.data())) << "xmllint refused what we wrote (see its output)";
}

}  // namespace
