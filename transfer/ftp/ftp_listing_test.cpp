/*
 * Checks the listing parsers against sample lines whose name, size, kind and date are known. The
 * tables drive either ParseLine, which runs the whole chain, or one parser alone where the chain
 * would hide its behaviour. Month names are converted to the code pages of their languages and
 * sent through a full line as well as straight to MonthFromName. The last test reads its lines and
 * the expected results from a fixture file.
 */
#include "transfer/ftp/ftp_listing.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include "tests/support/temp_home.h"

#include <ctime>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The year a listed date without one means today: this year, or the last while the date is ahead.
int ExpectedYear(int month, int day) {
  // Works the year out again instead of calling FtpYearOfUndatedEntry, so that an error there
  // cannot hide in the expected value.
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  const bool ahead = month > local.tm_mon + 1 || (month == local.tm_mon + 1 && day > local.tm_mday);
  return local.tm_year + 1900 - (ahead ? 1 : 0);
}

// One listing line with the fields it must give. Texts that are compared only sometimes, and
// values that may be absent, use the markers noted beside them.
struct LineCase {
  const char* label;
  const char* line;
  // ParseLine where the chain's result matters; one parser where another would take the line
  // first, or where the two read it differently.
  bool (*parser)(const char*, FtpListLine*);
  const char* name;
  int64_t size;
  bool directory;
  int year;  // 0: this year or the last
  int month;
  int day;
  int hour;  // -1: no time
  int minute;
  const char* group;  // null: not checked
};

// Zero cannot stand for "no time", as it is a real hour: "12:30AM" expects hour 0.
constexpr int kNoTime = -1;

// Similar lines may expect different results on purpose. The loose parser keeps a two-digit year,
// so "05-03-24" expects 24, while the MS-DOS form completes it to 2024. A link keeps its target in
// the name with the strict parser and loses it with the loose one. Where only ParseUnixStrict
// fills `owner`, the loose rows expect both words in the group, as in "owner group".
const LineCase kLineCases[] = {
    {"strict, blank in the name", "-rw-r--r-- 1 owner group 1234 Mar 5 10:02 my file.wav",
     FtpListing::ParseLine, "my file.wav", 1234, false, 0, 3, 5, 10, 2, "group"},
    {"strict, year", "drwxr-xr-x 2 owner group 4096 Mar 5 2024 folder", FtpListing::ParseLine,
     "folder", 4096, true, 2024, 3, 5, kNoTime, 0, "group"},
    {"strict keeps a link's target", "lrwxrwxrwx 1 o g 7 Mar 5 2024 latest -> target",
     FtpListing::ParseUnixStrict, "latest -> target", 7, false, 2024, 3, 5, kNoTime, 0, "g"},
    {"loose, no owner, numeric date", "-rw-r--r-- 1 owner 1234 2024-03-05 10:02 my file",
     FtpListing::ParseLine, "my file", 1234, false, 2024, 3, 5, 10, 2, "owner"},
    {"loose, size with unit", "-rw-r--r-- 1 owner group 1.5K Mar 5 10:02 a", FtpListing::ParseLine,
     "a", 1536, false, 0, 3, 5, 10, 2, "owner group"},
    {"loose, size run into the group", "-rw-r--r-- 1 owner staff1234 Mar 5 10:02 a",
     FtpListing::ParseLine, "a", 1234, false, 0, 3, 5, 10, 2, "owner staff"},
    {"loose, day comma, year and time", "-rw-r--r-- 1 owner group 1234 Mar 5, 2024 10:02 a",
     FtpListing::ParseLine, "a", 1234, false, 2024, 3, 5, 10, 2, nullptr},
    {"loose, month day year", "-rw-r--r-- 1 owner group 1234 Mar 5 2024 a b",
     FtpListing::ParseUnixLoose, "a b", 1234, false, 2024, 3, 5, kNoTime, 0, nullptr},
    {"loose, month day time", "-rw-r--r-- 1 owner group 1234 Mar 5 10:02 a",
     FtpListing::ParseUnixLoose, "a", 1234, false, 0, 3, 5, 10, 2, nullptr},
    {"loose, dd-mm-yy keeps the year", "-rw-r--r-- 1 owner group 1234 05-03-24 10:02 a",
     FtpListing::ParseLine, "a", 1234, false, 24, 3, 5, 10, 2, nullptr},
    {"loose, dd/mm/yy keeps the year", "-rw-r--r-- 1 owner group 1234 05/03/24 10:02 a",
     FtpListing::ParseLine, "a", 1234, false, 24, 3, 5, 10, 2, nullptr},
    {"loose, mm/dd/yy", "-rw-r--r-- 1 owner group 1234 03/25/24 10:02 a", FtpListing::ParseLine,
     "a", 1234, false, 24, 3, 25, 10, 2, nullptr},
    {"loose, yyyy/mm/dd", "-rw-r--r-- 1 owner group 1234 2024/03/05 10:02 a", FtpListing::ParseLine,
     "a", 1234, false, 2024, 3, 5, 10, 2, nullptr},
    {"loose, yyyy/dd/mm", "-rw-r--r-- 1 owner group 1234 2024/25/03 10:02 a", FtpListing::ParseLine,
     "a", 1234, false, 2024, 3, 25, 10, 2, nullptr},
    {"loose, date then name", "-rw-r--r-- 1 owner group 1234 2024-03-05 notes",
     FtpListing::ParseLine, "notes", 1234, false, 2024, 3, 5, kNoTime, 0, nullptr},
    {"loose, link arrow", "lrwxrwxrwx 1 owner group 7 Mar 5 10:02 latest -> target",
     FtpListing::ParseUnixLoose, "latest", 7, false, 0, 3, 5, 10, 2, nullptr},
    {"loose, lone kind letter", "d rwxr-xr-x owner group 0 Mar 5 2024 sub", FtpListing::ParseLine,
     "sub", 0, true, 2024, 3, 5, kNoTime, 0, nullptr},
    {"loose, East-Asian month and day signs (Shift-JIS)",
     "-rw-r--r-- 1 owner group 1234 3\x8c\x8e 5\x93\xfa 10:02 a", FtpListing::ParseLine, "a", 1234,
     false, 0, 3, 5, 10, 2, nullptr},
    {"loose, East-Asian month and day signs (Korean)",
     "-rw-r--r-- 1 owner group 1234 11\xbf\xf9 5\xc0\xcf 2023 a", FtpListing::ParseLine, "a", 1234,
     false, 2023, 11, 5, kNoTime, 0, nullptr},
    {"MS-DOS folder, PM", "03-05-24  10:02PM       <DIR>          Folder One",
     FtpListing::ParseLine, "Folder One", 0, true, 2024, 3, 5, 22, 2, nullptr},
    {"MS-DOS size with commas", "03-05-24  10:02AM            1,234 a.txt", FtpListing::ParseLine,
     "a.txt", 1234, false, 2024, 3, 5, 10, 2, nullptr},
    {"MS-DOS 12:30AM", "03-05-24 12:30AM 1 a", FtpListing::ParseLine, "a", 1, false, 2024, 3, 5, 0,
     30, nullptr},
    {"MS-DOS 12:30PM", "03-05-24 12:30PM 1 a", FtpListing::ParseLine, "a", 1, false, 2024, 3, 5, 12,
     30, nullptr},
    {"MS-DOS dd.mm.yy", "05.03.24 10:02 1 a", FtpListing::ParseLine, "a", 1, false, 2024, 3, 5, 10,
     2, nullptr},
    {"MS-DOS yyyy-mm-dd", "2024-03-05 10:02 1 a", FtpListing::ParseLine, "a", 1, false, 2024, 3, 5,
     10, 2, nullptr},
    {"MS-DOS dd/mm/yy", "13/03/24 10:02 1 a", FtpListing::ParseLine, "a", 1, false, 2024, 3, 13, 10,
     2, nullptr},
};

TEST(FtpListing, EveryLineFormReadsAsListed) {
  for (const LineCase& c : kLineCases) {
    // Adds the label to a failure message, as the rows share the same checks.
    SCOPED_TRACE(c.label);
    FtpListLine line;
    // ASSERT stops the test at the first refused line, since the fields of such a line mean
    // nothing.
    ASSERT_TRUE(c.parser(c.line, &line));
    EXPECT_STREQ(line.name, c.name);
    EXPECT_EQ(line.size, c.size);
    EXPECT_EQ(line.isDirectory, c.directory);
    EXPECT_TRUE(line.hasDate);
    // Year 0 in the table stands for a line without a year, whose expected value depends on the
    // day the test runs.
    EXPECT_EQ(line.year, c.year ? c.year : ExpectedYear(c.month, c.day));
    EXPECT_EQ(line.month, c.month);
    EXPECT_EQ(line.day, c.day);
    // Compared both ways: a row without a time also fails if the parser claims one.
    EXPECT_EQ(line.hasTime, c.hour != kNoTime);
    if (c.hour != kNoTime) {
      EXPECT_EQ(line.hour, c.hour);
      EXPECT_EQ(line.minute, c.minute);
    }
    if (c.group) {
      EXPECT_STREQ(line.group, c.group);
    }
  }
}

TEST(FtpListing, TheStrictParserRefusesLooseFormsAndTheLooseOneTellsOwnerFromGroup) {
  FtpListLine line;
  // The strict parser takes "1234" as the group and then fails on the date, where it needs the
  // size.
  EXPECT_FALSE(
      FtpListing::ParseUnixStrict("-rw-r--r-- 1 owner 1234 2024-03-05 10:02 my file", &line));
  // The single parsers do not clear the record, only ParseLine does, and the refused call has
  // already filled the permissions and the owner.
  line.Clear();
  ASSERT_TRUE(
      FtpListing::ParseUnixLoose("-rw-r--r-- 1 owner 1234 2024-03-05 10:02 my file", &line));
  // The loose parser accepts only a number as owner, so the word "owner" is found in the group.
  EXPECT_STREQ(line.owner, "");
  EXPECT_STREQ(line.group, "owner");
  EXPECT_STREQ(line.permissions, "-rw-r--r--");
  line.Clear();
  // This line has all the strict columns, so the chain stops at the first parser and the owner is
  // filled.
  ASSERT_TRUE(FtpListing::ParseLine("-rw-r--r-- 1 owner group 1234 Mar 5 10:02 a", &line));
  EXPECT_STREQ(line.owner, "owner");
  line.Clear();
  ASSERT_TRUE(FtpListing::ParseUnixLoose("d rwxr-xr-x owner group 0 Mar 5 2024 sub", &line));
  // The lone kind letter and the rights are joined with one blank.
  EXPECT_STREQ(line.permissions, "d rwxr-xr-x");
}

TEST(FtpListing, LinesThatAreNoEntryAreRefused) {
  // Each line must fail in all three parsers, since ParseLine returns true as soon as one accepts
  // it. "total 12" has no kind letter and no date, and "00-05-24" starts with a zero that is
  // neither month nor day.
  const char* kRefused[] = {
      "",
      "total 12",
      "-rw-r--r-- 1 owner group 1234 Mar 5 10:02",     // no name
      "-rw-r--r-- 1 owner group 1234 Mar 5 10:02   ",  // blanks are no name
      "-rw-r--r-- 1 owner group 1234 Xyz 5 10:02 a",   // no month
      "-rw-r--r-- 1 owner group 1234 Mar 32 10:02 a",  // no such day
      "-rw-r--r-- 1 owner group 1234 Mar ,",
      "03-05-24 25:00 1 a",  // no such hour
      "00-05-24 10:02 1 a",
  };
  for (const char* text : kRefused) {
    SCOPED_TRACE(text);
    // A new record for each line keeps the cases independent.
    FtpListLine line;
    EXPECT_FALSE(FtpListing::ParseLine(text, &line));
  }
  FtpListLine line;
  // Calls the loose parser directly, because the strict one would accept "-> target" as the name.
  // The arrow starts at the blank before the name, so nothing is left of it.
  EXPECT_FALSE(
      FtpListing::ParseUnixLoose("lrwxrwxrwx 1 owner group 7 Mar 5 10:02 -> target", &line));
}

TEST(FtpListing, SizesWithUnits) {
  // Fractions come out exact: "1.25G" is 125 times 2^30 divided by 100, which is 1342177280. A
  // lone "K" is accepted as 0, and the long run of nines is refused at its seventh digit, when the
  // value 999999 is past the bound for T.
  const struct {
    const char* token;
    bool accepted;
    int64_t size;
  } kCases[] = {
      {"1234", true, 1234},    {"1.5K", true, 1536},
      {"2m", true, 2097152},   {"1.25G", true, 1342177280},
      {"1T", true, 1LL << 40}, {"K", true, 0},
      {"", false, 0},          {".5K", false, 0},
      {"1.K", false, 0},       {"1.5X", false, 0},
      {"1a5K", false, 0},      {"99999999999999999999T", false, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.token);
    // No case expects -7, so an accepted token whose size was never written shows up, even where 0
    // is expected.
    int64_t size = -7;
    EXPECT_EQ(FtpListing::ParseSizeWithUnit(c.token, &size), c.accepted);
    // After a refusal the size is not looked at; only the return value counts.
    if (c.accepted) {
      EXPECT_EQ(size, c.size);
    }
  }
}

// `text` (UTF-8) in the code page `charset`, by iconv.
std::string ToCodePage(const std::string& text, const char* charset) {
  // An unknown charset gives an empty string here, as does a failed conversion below; the caller
  // asserts that the name is not empty.
  iconv_t converter = iconv_open(charset, "UTF-8");
  if (converter == iconv_t(-1))
    return "";
  // iconv takes a pointer to writable characters and moves it along, hence the copy and the
  // separate pointers.
  std::string in = text;
  // Room for 64 bytes, far more than a month name needs; a text that did not fit would make iconv
  // fail.
  std::string out(64, '\0');
  char* inPointer = in.data();
  size_t inLeft = in.size();
  char* outPointer = out.data();
  size_t outLeft = out.size();
  const size_t done = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
  // Closed before the result is examined, so the early return does not leak the converter.
  iconv_close(converter);
  if (done == size_t(-1))
    return "";
  // `outLeft` now counts the unused bytes, and cutting them off leaves just the converted text.
  out.resize(out.size() - outLeft);
  return out;
}

TEST(FtpListing, EveryMonthNameInItsCodePageGivesItsMonth) {
  // Written in UTF-8 here and converted below, because the parser has to recognise the raw bytes
  // of each code page. The names are in lower case, as MonthFromName is also called on them
  // directly.
  const struct {
    int month;
    const char* charset;
    std::vector<std::string> names;
  } kTable[] = {
      {1, "ISO-8859-1", {"jan", "01", "1", "jän", "janv", "gen", "ene", "sty"}},
      {2, "ISO-8859-1", {"feb", "02", "2", "féb", "fév", "fev", "févr", "fevr", "fbro", "lut"}},
      {3, "ISO-8859-1", {"mar", "03", "3", "mrz", "mär", "märz", "mars", "mrs", "mzo", "mrt"}},
      {4, "ISO-8859-1", {"apr", "04", "4", "avr", "ab", "abr", "kwi"}},
      {5, "ISO-8859-1", {"may", "05", "5", "mai", "mag", "maj", "mei"}},
      {6, "ISO-8859-1", {"jun", "june", "06", "6", "juni", "juin", "giu", "cze"}},
      {7, "ISO-8859-1", {"jul", "july", "07", "7", "juli", "juil", "jui", "lug", "lip"}},
      {8, "ISO-8859-1", {"aug", "08", "8", "aoû", "août", "aout", "ago", "agto", "sie"}},
      {9, "ISO-8859-1", {"sep", "sept", "09", "9", "set", "sbre", "wrz"}},
      {10, "ISO-8859-1", {"oct", "10", "okt", "ott", "obre", "pa", "out"}},
      {11, "ISO-8859-1", {"nov", "11", "nbre", "lis"}},
      {12, "ISO-8859-1", {"dec", "12", "dez", "déc", "dic", "dbre", "gru"}},
  };
  const char* kRussian[] = {"янв", "фев", "мар", "апр", "май", "июн",
                            "июл", "авг", "сен", "окт", "ноя", "дек"};
  std::vector<std::pair<std::string, int>> lines;
  for (const auto& row : kTable) {
    for (const std::string& name : row.names)
      lines.push_back({ToCodePage(name, row.charset), row.month});
  }
  // For each month, adds the Russian short name and the number followed by the month sign, in
  // Japanese, Chinese and Korean encodings.
  for (int month = 1; month <= 12; ++month) {
    const std::string number = std::to_string(month);
    lines.push_back({ToCodePage(kRussian[month - 1], "CP1251"), month});
    lines.push_back({ToCodePage(number + "月", "SHIFT_JIS"), month});
    lines.push_back({ToCodePage(number + "月", "GBK"), month});
    lines.push_back({ToCodePage(number + "월", "CP949"), month});
  }
  // Russian dates put the month in the genitive, which for May changes the last letter of the
  // short form.
  lines.push_back({ToCodePage("мая", "CP1251"), 5});
  for (const auto& [name, month] : lines) {
    SCOPED_TRACE(name + " for month " + std::to_string(month));
    // An empty name means that iconv could not convert it, which is a problem of the setup and not
    // of the parser.
    ASSERT_FALSE(name.empty());
    FtpListLine line;
    // The name stands in the month column of an otherwise ordinary line, so this covers the way
    // through the chain, and the call at the end covers the lookup alone.
    const std::string text = "-rw-r--r--    1 owner    group        1234 " + name + " 5 10:02 f";
    ASSERT_TRUE(FtpListing::ParseLine(text.c_str(), &line));
    EXPECT_EQ(line.month, month);
    EXPECT_EQ(line.day, 5);
    EXPECT_STREQ(line.name, "f");
    EXPECT_EQ(FtpListing::MonthFromName(name.c_str()), month);
  }
}

TEST(FtpListing, LinesOfOtherServersFromTheFixtureParse) {
  std::ifstream fixture(tarvel::test::SourcePath("transfer/ftp/testdata/listing_lines.txt"));
  ASSERT_TRUE(fixture.good());
  std::string text;
  std::string server;
  // Lives outside the loop because an expectation line checks the record left by the listing line
  // read before it.
  FtpListLine line;
  int checked = 0;
  while (std::getline(fixture, text)) {
    // The fixture's own syntax: blank lines and '#' lines are skipped, and a '[' line names the
    // server for the failure messages that follow.
    if (text.empty() || text[0] == '#')
      continue;
    if (text[0] == '[') {
      server = text;
      continue;
    }
    SCOPED_TRACE(server + " " + text);
    // True only when the text starts with "= ". Such a line holds name, size and kind, separated
    // by bars.
    if (text.rfind("= ", 0) == 0) {
      // For "= a.txt|1234|file" the bars are at 7 and 12, which gives the name "a.txt", the size
      // 1234 and the kind "file".
      const size_t bar = text.find('|', 2);
      const size_t bar2 = text.find('|', bar + 1);
      const std::string kind = text.substr(bar2 + 1);
      EXPECT_EQ(std::string(line.name.c_str()), text.substr(2, bar - 2));
      EXPECT_EQ(line.size, std::stoll(text.substr(bar + 1, bar2 - bar - 1)));
      // A kind other than "folder" and "link" expects both flags to be false.
      EXPECT_EQ(line.isDirectory, kind == "folder");
      EXPECT_EQ(line.isLink, kind == "link");
      EXPECT_TRUE(line.hasDate);
      ++checked;
      continue;
    }
    // Any other line is a listing line and must parse, whether or not an expectation follows it.
    ASSERT_TRUE(FtpListing::ParseLine(text.c_str(), &line));
  }
  // Guards against a fixture whose expectations are not read at all, and has to change whenever a
  // "= " line is added or removed.
  EXPECT_EQ(checked, 8);
}

}  // namespace
