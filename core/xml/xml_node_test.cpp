/*
 * Checks the XML reader, writer, node copying and text helpers by comparing whole results. Parse
 * reads a text into a Parsed, which holds the tree, the error text and the return code; ChildList
 * turns the tree into one line that a test can compare, and Write turns it back into XML. The
 * larger tests walk a table of cases, with a fresh Parsed for each text so that no tree or error
 * carries over to the next one.
 */
#include "core/xml/xml_node.h"

#include <gtest/gtest.h>

#include <string>

#include "core/xml/xml_document.h"
#include "core/xml/xml_text.h"

namespace {

// A readable dump of a tree: elements as name{attributes}[children], texts quoted, "*" after a
// name whose blanks are kept.
std::string ChildList(const XmlNode& node) {
  // The node passed in is not printed itself, only what lies below it, which is why callers pass a
  // root or a holder node. Recursion supplies each deeper level.
  std::string out;
  for (const XmlNode* child = node.firstChild; child; child = child->next) {
    if (!out.empty())
      out += ",";
    // A null name is what marks a text node. Null text and empty text give the same dump, ''.
    if (!child->name) {
      out += "'" + std::string(child->text ? child->text : "") + "'";
      continue;
    }
    out += child->name;
    if (child->preserveSpace)
      out += "*";
    // Attributes come out in the order of the tree that stores them, not of the source: <a b=  "1
    // 2"/> reads b first, yet dumps as a{1 2=;b=;}.
    if (child->attributes.root) {
      out += "{";
      for (const StringTreeNode* a = child->attributes.First(); a; a = StringTree::Next(a))
        out += std::string(a->Key()) + "=" + (a->Value() ? a->Value() : "") + ";";
      out += "}";
    }
    if (child->firstChild)
      out += "[" + ChildList(*child) + "]";
  }
  return out;
}

// The result starts at -1 so that a test expecting 0 cannot pass without a parse having set it.
struct Parsed {
  XmlNode root;
  char error[XmlDocument::kErrorSize] = {};
  int result = -1;
};

void Parse(const char* text, Parsed* parsed) {
  parsed->result = XmlDocument::Parse(&parsed->root, nullptr, text, parsed->error);
}

// Returns a std::string because the buffer behind c_str() ends with the local LLongString.
std::string Write(const XmlNode& root) {
  LLongString out;
  XmlDocument::Write(root, &out);
  return out.c_str();
}

TEST(XmlParse, TwoTopLevelElementsRoundTrip) {
  Parsed parsed;
  Parse("<a x=\"1\">t</a><b/>", &parsed);
  EXPECT_STREQ(parsed.error, "");
  EXPECT_EQ(parsed.result, 0);
  EXPECT_EQ(ChildList(parsed.root), "a{x=1;}['t'],b");
  // The writer puts a line break after each top-level element, so the written text differs from
  // the source. Reading it again must give the same tree, which shows that those breaks do not
  // turn into text nodes.
  const std::string written = Write(parsed.root);
  EXPECT_EQ(written, "<a x=\"1\">t</a>\n<b/>\n");
  Parsed again;
  Parse(written.c_str(), &again);
  EXPECT_EQ(ChildList(again.root), ChildList(parsed.root));
}

TEST(XmlParse, ReadsAttributesByTheTokenRules) {
  struct Case {
    const char* text;
    const char* dump;
  };
  // Within quotes only the same quote character ends the quoted part. So p keeps "/=>" although
  // each of its characters would end an unquoted value, and q, opened by an apostrophe, keeps its
  // double quotes.
  const Case cases[] = {
      {"<a b/>", "a{b=;}"},                      // no equals sign: empty value
      {"<a b=x c=y>z</a>", "a{b=x;c=y;}['z']"},  // unquoted values end at a blank
      {"<a b=x>z</a>", "a{b=x;}['z']"},          // ... or at the closing bracket
      {"<a p=\"/=>\" q='say \"hi\"'/>", "a{p=/=>;q=say \"hi\";}"},
      {"<a b=\"1\" b=\"2\"/>", "a{b=2;}"},        // the last value wins
      {"<a b =\"1\" c= \"2\"/>", "a{b=1;c=2;}"},  // blank before "=", one blank after
      {"<a b=\"x&amp;y&#65;\"/>", "a{b=x&yA;}"},
      {"<a XML:Space=\"default\"> x</a>", "a*[' x']"},  // sets the flag, is not stored
      {"<?xml version=\"1.0\"?><r/>", "?xml{version=1.0;},r"},
      {"<?xml version=\"1.0\" ?><?pi?><r/>", "?xml{version=1.0;},?pi,r"},
  };
  for (const Case& c : cases) {
    Parsed parsed;
    Parse(c.text, &parsed);
    EXPECT_STREQ(parsed.error, "") << c.text;
    EXPECT_EQ(ChildList(parsed.root), c.dump) << c.text;
  }
}

TEST(XmlParse, DecodesEntities) {
  struct Case {
    const char* text;
    const char* content;
  };
  // Digits are gathered in 32 bits and cut to 16: 0x1F600 leaves 0xF600, which is EF 98 80 in
  // UTF-8. In "&#x2-0AC;" the dash is passed over, giving 0x20AC. The expected "b" after \xBD is a
  // literal of its own because a hex escape takes in every hex digit that follows, and b is one.
  const Case cases[] = {
      {"<a>&amp;&lt;&gt;&quot;&apos;</a>", "&<>\"'"},
      {"<a>x&nbsp;y</a>", "x&y"},  // unknown names give "&" alone
      {"<a>&#x41;&#65;&#X4a;</a>", "AAJ"},
      {"<a>&#xE9;</a>", "\xC3\xA9"},
      {"<a>&#x2-0AC;</a>", "\xE2\x82\xAC"},  // other characters among hex digits are skipped
      {"<a>&#x1F600;</a>", "\xEF\x98\x80"},  // one 16-bit unit: 0xF600
      {"<a>&#xDC00;b</a>",
       "\xEF\xBF\xBD"
       "b"},                      // a lone low surrogate
      {"<a>&#xD83D;b</a>", "b"},  // a high surrogate ends the entity's text
  };
  for (const Case& c : cases) {
    Parsed parsed;
    Parse(c.text, &parsed);
    EXPECT_STREQ(parsed.error, "") << c.text;
    // These two are assertions because the line after them dereferences both pointers; a failure
    // leaves the test, so later cases do not run.
    ASSERT_NE(parsed.root.firstChild, nullptr) << c.text;
    ASSERT_NE(parsed.root.firstChild->firstChild, nullptr) << c.text;
    EXPECT_STREQ(parsed.root.firstChild->firstChild->text, c.content) << c.text;
  }
}

TEST(XmlParse, ReportsTheFirstErrorWithLineAndColumn) {
  // Must equal the parser's own message letter for letter, as errors are compared whole.
  const std::string ampersand =
      "Strings starting with an ampersand (&) must end with a semicolon (;). Either replace the "
      "'&' "
      "with '&amp;' or add a ';' at the end of the control string.";
  const std::string badName =
      "Tag and attribute names cannot contain quotes or an ampersand (&). Check that every "
      "attribute is written as name=\"value\".";
  struct Case {
    const char* text;
    std::string error;
    const char* dump;  // what was built before and after the error
  };
  // The column is that of the next unread character. In "x & y" the "&" is character 3 and the
  // blank after it is left unread, hence Col 4. With the overlong entity, "&" is character 6 and
  // 23 name characters follow, up to 29, so the error is at Col 30 and the unread "oeson;" becomes
  // text. Only the first error is kept, though the tree goes on growing in most of these cases.
  const Case cases[] = {
      {"<r>\n\t<a></b>\n\t<c/>\n</r>",
       "Ln 2, Col 9: Element <a> should be terminated with </a>, was with b. Check you have "
       "terminated your element properly.",
       "r[a,c]"},
      {"<a>\n<b>text",
       "Ln 2, Col 8: (EOF) Element <b> should be terminated with </b>. Check you have terminated "
       "your element properly.",
       "a[b['text']]"},
      {"<r>\r\nx & y</r>", "Ln 2, Col 4: " + ampersand, "r['x '],' y'"},
      {"<r>x &verylongentitynamethatgoeson;</r>", "Ln 1, Col 30: " + ampersand, "r['x '],'oeson;'"},
      {"</x><y/>", "Ln 1, Col 5: Misplaced </x> which does not match a <x>.", ""},
      {"<a>1 < 2</a>",
       "Ln 1, Col 8: Misplaced < without name. Use &lt; instead of < if appropriate.",
       "a['1 '],'2'"},
      {"<a b=\"1\"", "Ln 1, Col 9: Tag <a> does not have a closing '>'", "a{b=1;}"},
      // Quotes and entities make names that no name may be: an error, the tree built as ever.
      {"<a b=  \"1 2\"/>", "Ln 1, Col 9: " + badName, "a{1 2=;b=;}"},
      {"<a&amp;b/><c/>", "Ln 1, Col 8: " + badName, "a&b,c"},
      {"<r>\n</'r'>", "Ln 2, Col 4: " + badName, "r"},
      {"<r><!-- open",
       "Ln 1, Col 13: (EOF) Element <!--> should be terminated with </!-->. Check "
       "you have terminated your element properly.",
       "r[!--[' open']]"},
      // An unknown declaration has no terminator and swallows the rest of the text.
      {"<!ELEMENT x ANY>\n<r/>",
       "Ln 2, Col 5: (EOF) Element <!ELEMENT> should be terminated with </!ELEMENT>. Check you "
       "have "
       "terminated your element properly.",
       "!ELEMENT['']"},
  };
  for (const Case& c : cases) {
    Parsed parsed;
    Parse(c.text, &parsed);
    EXPECT_EQ(parsed.error, c.error) << c.text;
    // A syntax error does not change the return code; it shows in the error text alone, so a
    // caller has to look at both.
    EXPECT_EQ(parsed.result, 0) << c.text;
    EXPECT_EQ(ChildList(parsed.root), c.dump) << c.text;
  }
  Parsed fine;
  Parse("<a/>\n  \n", &fine);  // text may end at the top level
  EXPECT_STREQ(fine.error, "");
}

TEST(XmlParse, KeepsBlanksOnlyUnderXmlSpace) {
  struct Case {
    const char* text;
    const char* dump;
  };
  // Without the flag, tabs and line ends are cut from both ends of a text, while blanks stay. In
  // the third case <b> has no xml:space of its own, yet dumps as "b*": it takes the flag from <a>.
  const Case cases[] = {
      {"<a>\n\t\tx\n\t</a>", "a['x']"},
      {"<a>  x  </a>", "a['  x  ']"},  // blanks stay at both ends
      {"<a xml:space=\"preserve\">\n\t\tx\n\t<b>\t y</b></a>", "a*['\n\t\tx\n\t',b*['\t y']]"},
      {"<a>\n\t<b/>\n</a>", "a[b]"},  // tab indentation leaves no text
  };
  for (const Case& c : cases) {
    Parsed parsed;
    Parse(c.text, &parsed);
    EXPECT_EQ(ChildList(parsed.root), c.dump) << c.text;
  }
}

TEST(XmlParse, RefusesNestingDeeperThanTheLimit) {
  auto nested = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i)
      text += "<x>";
    for (int i = 0; i < depth; ++i)
      text += "</x>";
    return text;
  };
  // 512 is XmlParser::kMaxDepth, so this is the last depth accepted. One level more fails once the
  // 513th "<x>" has been read: 513 * 3 = 1539 characters, which puts the position at column 1540.
  Parsed deepest;
  Parse(nested(512).c_str(), &deepest);
  EXPECT_STREQ(deepest.error, "");
  Parsed tooDeep;
  Parse(nested(513).c_str(), &tooDeep);
  EXPECT_STREQ(tooDeep.error, "Ln 1, Col 1540: Nesting too deep");
  // A hostile depth is refused without running out of stack.
  Parsed hostile;
  Parse(nested(200000).c_str(), &hostile);
  EXPECT_NE(strstr(hostile.error, "Nesting too deep"), nullptr);
}

TEST(XmlWrite, IndentsEscapesAndClosesEmptyElements) {
  Parsed parsed;
  Parse(
      "<?xml encoding=\"UTF-8\" version=\"1.0\"?>"
      "<!DOCTYPE r [<!ELEMENT r ANY>]>"
      "<r z=\"a&lt;&quot;'&amp;\" a=\"1\"><!-- note --><e>  </e>"
      "<t>x &gt; y\r\nsecond</t><![CDATA[a<b]]>tail</r>",
      &parsed);
  ASSERT_STREQ(parsed.error, "");
  // The writer reorders and normalises: version goes before encoding, a before z, and CR LF comes
  // back as LF. <e> holds only blanks and so closes as empty. The text "tail" gets neither
  // indentation nor a line break, since added whitespace next to text could change its content.
  EXPECT_EQ(Write(parsed.root),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE r [<!ELEMENT r ANY>]>\n"
            "<r a=\"1\" z=\"a&lt;&quot;'&amp;\">\n"
            "\t<!-- note -->\n"
            "\t<e/>\n"
            "\t<t>x &gt; y\nsecond</t>\n"
            "\t<![CDATA[a<b]]>\n"
            "tail</r>\n");

  // Level -1: no indentation and no line breaks.
  LLongString flat;
  // The third top-level node is <r>, after the XML declaration and the DOCTYPE.
  parsed.root.firstChild->next->next->Write(&flat, -1);
  EXPECT_STREQ(flat.c_str(),
               "<r a=\"1\" z=\"a&lt;&quot;'&amp;\"><!-- note --><e/><t>x &gt; y\nsecond</t>"
               "<![CDATA[a<b]]>tail</r>");

  // Text of nothing but whitespace writes nothing, and Write reports that by returning false.
  XmlNode blank;
  blank.SetText(" \t\r\n");
  LLongString nothing;
  EXPECT_FALSE(blank.Write(&nothing, 0));
  EXPECT_EQ(nothing.length, 0u);
}

TEST(XmlNode, CopiesFindsAndDestroys) {
  Parsed parsed;
  Parse("<r k=\"v\"><i n=\"1\"/>text<j/><i n=\"2\"><deep>d</deep></i><i n=\"3\"/></r>", &parsed);
  const XmlNode* r = parsed.root.FindChild("r");
  ASSERT_NE(r, nullptr);

  XmlNode copy;
  copy.CopyFrom(*r);
  // ChildList leaves out the node it is given, so the second copy hangs under a holder; that way
  // the name and attributes of <r> are compared as well as its children.
  XmlNode holder;
  holder.AppendChild(new XmlNode);
  holder.firstChild->CopyFrom(*r);
  EXPECT_EQ(ChildList(holder), ChildList(parsed.root));
  EXPECT_EQ(copy.next, nullptr);

  XmlChildIterator iterator;
  std::string seen;
  XmlNode* item = copy.FindFirstChild(&iterator, "i");
  // The name given to FindFirstChild stays in force for Next, so the text node and <j> are passed
  // over and the n values join up as "123".
  while (item) {
    seen += item->attributes.Find("n")->Value();
    item = iterator.Next() ? iterator.current : nullptr;
  }
  EXPECT_EQ(seen, "123");
  EXPECT_FALSE(iterator.Next());  // stays at the end
  EXPECT_EQ(iterator.current, nullptr);

  XmlChildIterator texts;
  ASSERT_NE(texts.Begin(copy, nullptr), nullptr);  // a missing name matches the text node
  EXPECT_STREQ(texts.current->text, "text");
  EXPECT_EQ(copy.FindChild("missing"), nullptr);

  // Destroy takes the address of the list head so that it can also set it to null.
  XmlNodeList::Destroy(&copy.firstChild);
  EXPECT_EQ(copy.firstChild, nullptr);
  EXPECT_NE(r->firstChild, nullptr);  // the source is untouched
}

TEST(XmlText, EscapesAndTrims) {
  LLongString out;
  XmlEscapeText(&out, "a<b>c\"d'e&f");
  // XmlEscapeText adds plain characters with PushChar, which leaves the buffer unterminated, so
  // this has to come before c_str().
  out.Terminate();
  EXPECT_STREQ(out.c_str(), "a&lt;b&gt;c&quot;d'e&amp;f");

  struct Case {
    const char* in;
    const char* out;
  };
  // 0x7F stays because only characters below 32 are cut. The last case ends in a byte above 127,
  // which must not be taken for a negative, and thus small, value.
  for (const Case& c : {Case{"\t\n x \t\n", " x "},
                        Case{"\x01\x1f"
                             "ab\x7f\x1f",
                             "ab\x7f"},
                        Case{"\n\r\t", ""}, Case{"", ""}, Case{"\xC3\xA9\n", "\xC3\xA9"}}) {
    // Trimming works in place and needs a writable copy; inputs must fit 32 bytes with their NUL.
    char text[32];
    strcpy(text, c.in);
    XmlTrimControlChars(text);
    EXPECT_STREQ(text, c.out) << c.in;
  }
}

}  // namespace
