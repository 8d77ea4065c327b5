/*
 * Checks how IniFile parses, edits and saves text in the ini format. Most tests build a file in
 * memory with FromBytes, call one read or write, and compare the returned value or the complete
 * text from Bytes, so an unwanted change to a neighbouring line shows up too. The later tests go
 * through Load and Save in a temporary folder and look at encodings, links, permissions and error
 * messages. The cases that depend on an ordinary user's rights run Save in a child process, which
 * reports back through its exit code.
 */
#include "app/ini_file.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/error.h"
#include "tests/app/temp_dir.h"

namespace vardolin {
namespace {

using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

// One file text and the lookup made in it. The expected value is "<default>" where the key must
// count as missing and "" where it exists with an empty value, so the two outcomes cannot be
// confused.
struct ReadCase {
  const char* what;
  std::string bytes;
  const char* section;
  const char* key;
  std::string expected;  // with default "<default>"
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case by its
// description when a test fails, instead of dumping the struct.
void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.what;
}

class app_IniRead : public ::testing::TestWithParam<ReadCase> {};

// The default is a text that no case stores as a value, so getting it back proves that the lookup
// found no key.
TEST_P(app_IniRead, GivesValueOrDefault) {
  const ReadCase& c = GetParam();
  const IniFile file = IniFile::FromBytes(c.bytes);
  EXPECT_EQ(file.ReadString(c.section, c.key, "<default>"), c.expected) << c.what;
}

// The cases are numbered Case0, Case1 and so on, because test names may hold only letters, digits
// and underscores while the descriptions contain blanks and punctuation. Inserting a case in the
// middle therefore renames those after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, app_IniRead,
    ::testing::Values(
        ReadCase{"empty file", "", "Form", "Top", "<default>"},
        ReadCase{"missing section", "[Help]\r\nTop=1\r\n", "Form", "Top", "<default>"},
        ReadCase{"missing key", "[Form]\r\nLeft=1\r\n", "Form", "Top", "<default>"},
        ReadCase{"present empty value is not the default", "[Language]\r\nLoad PBook=\r\n",
                 "Language", "Load PBook", ""},
        ReadCase{"blank value is empty", "[Language]\r\nLoad PBook=  \t \r\n", "Language",
                 "Load PBook", ""},
        ReadCase{"section and key in other letter case", "[FORM]\r\ntop=5\r\n", "Form", "Top", "5"},
        ReadCase{"blanks around key and value", "[Language]\r\n  Load PBook \t=  Laden \t\r\n",
                 "Language", "Load PBook", "Laden"},
        ReadCase{"key with dot", "[Help]\r\nCRED.CODE=Kod\r\n", "Help", "CRED.CODE", "Kod"},
        ReadCase{"key with blank and colon", "[Language]\r\nSMS credit:=Kredit:\r\n", "Language",
                 "SMS credit:", "Kredit:"},
        ReadCase{"key ending in a dot is not the key without it", "[Help]\r\nDelete PNum.=x\r\n",
                 "Help", "Delete PNum", "<default>"},
        ReadCase{"value split at the first equals sign only", "[A]\r\nk=a=b\r\n", "A", "k", "a=b"},
        ReadCase{"double quotes removed", "[A]\r\nk=\"Laden\"\r\n", "A", "k", "Laden"},
        ReadCase{"single quotes removed", "[A]\r\nk='Laden'\r\n", "A", "k", "Laden"},
        ReadCase{"quotes keep inner blanks", "[A]\r\nk=  \" x \"  \r\n", "A", "k", " x "},
        ReadCase{"only one pair of quotes removed", "[A]\r\nk=\"\"x\"\"\r\n", "A", "k", "\"x\""},
        ReadCase{"quotes that do not match stay", "[A]\r\nk=\"x'\r\n", "A", "k", "\"x'"},
        ReadCase{"a lone quote stays", "[A]\r\nk=\"\r\n", "A", "k", "\""},
        ReadCase{"empty quotes give empty", "[A]\r\nk=\"\"\r\n", "A", "k", ""},
        ReadCase{"LF line ends", "[A]\nx=1\nk=v\n", "A", "k", "v"},
        ReadCase{"last line without line end", "[A]\r\nk=v", "A", "k", "v"},
        ReadCase{"section name with blanks inside brackets", "  [ Form ]  \r\nTop=7\r\n", "Form",
                 "Top", "7"},
        ReadCase{"text after the closing bracket", "[Form] ; window\r\nTop=7\r\n", "Form", "Top",
                 "7"},
        ReadCase{"bracket without closing one is no section", "[Form]\r\n[Help\r\nTop=7\r\n",
                 "Form", "Top", "7"},
        ReadCase{"key of another section", "[Form]\r\n[Other]\r\nTop=7\r\n", "Form", "Top",
                 "<default>"},
        ReadCase{"comment with ; is no key", "[Form]\r\n;Top=7\r\n", "Form", ";Top", "<default>"},
        ReadCase{"comment with # is no key", "[Form]\r\n  #Top=7\r\n", "Form", "#Top", "<default>"},
        ReadCase{"line without equals sign is no key", "[Form]\r\nTop\r\n", "Form", "Top",
                 "<default>"},
        ReadCase{"key before the first section belongs to none", "Top=7\r\n[Form]\r\n", "Form",
                 "Top", "<default>"},
        ReadCase{"duplicate key: the first counts", "[Form]\r\nTop=1\r\nTop=2\r\n", "Form", "Top",
                 "1"},
        ReadCase{"duplicate section: the first counts", "[Form]\r\nTop=1\r\n[Form]\r\nTop=2\r\n",
                 "Form", "Top", "1"},
        ReadCase{"duplicate section: keys of the second are not read",
                 "[Form]\r\nTop=1\r\n[Form]\r\nLeft=2\r\n", "Form", "Left", "<default>"},
        ReadCase{"byte order mark of an editor before the first section",
                 "\xEF\xBB\xBF[Form]\r\nTop=9\r\n", "Form", "Top", "9"},
        ReadCase{"ANSI bytes pass unchanged", "[Language]\r\nSave=Ulo\x9Eit\r\n", "Language",
                 "Save", "Ulo\x9Eit"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// The limit applies to the value after trimming and unquoting. Values of exactly 2047 characters
// come back whole, and longer ones are cut without an error.
TEST(app_IniReadLimit, TakesAtMost2047Characters) {
  const std::string exact(2047, 'a');
  // 2051 characters: the cut must fall right before TAIL, so a limit wrong by even one character
  // shows in the comparison.
  const std::string longer = std::string(2047, 'b') + "TAIL";
  // 2049 characters with its quotes. Cutting to 2047 before unquoting would lose the closing
  // quote, and the opening one would then stay in the result as an unmatched quote.
  const std::string quoted = "\"" + std::string(2047, 'c') + "\"";
  const IniFile file = IniFile::FromBytes("[A]\r\nexact=" + exact + "\r\nlonger=" + longer +
                                          "\r\nquoted=" + quoted + "\r\n");
  EXPECT_EQ(file.ReadString("A", "exact", ""), exact);
  EXPECT_EQ(file.ReadString("A", "longer", ""), std::string(2047, 'b'));
  // The quotes do not count against the limit.
  EXPECT_EQ(file.ReadString("A", "quoted", ""), std::string(2047, 'c'));
}

// A text placed after "Top=" and the number ReadInteger must make of it. An expected 200 is the
// caller's default and means that the text was refused.
struct IntegerCase {
  const char* value;
  std::int32_t expected;  // default 200
};

void PrintTo(const IntegerCase& c, std::ostream* os) {
  *os << "'" << c.value << "'";
}

class app_IniInteger : public ::testing::TestWithParam<IntegerCase> {};

// The text goes into the file as it stands, so blanks and quotes are removed by the ordinary value
// rules before the conversion: both "  12  " and the quoted 64 are numbers.
TEST_P(app_IniInteger, ConvertsOrGivesDefault) {
  const IntegerCase& c = GetParam();
  const IniFile file = IniFile::FromBytes(std::string("[Form]\r\nTop=") + c.value + "\r\n");
  EXPECT_EQ(file.ReadInteger("Form", "Top", 200), c.expected) << "value '" << c.value << "'";
}

// Accepted are decimal digits with an optional minus, and hexadecimal digits after 0x, 0X or $
// without a sign. The whole text must convert, so 12abc gives the default rather than 12. Results
// outside the 32-bit signed range give the default too: 0x80000000 is 2147483648, one above the
// maximum, and must not wrap to a negative number. The minimum is spelled -2147483647 - 1 because
// 2147483648 by itself does not fit a 32-bit int.
INSTANTIATE_TEST_SUITE_P(
    Cases, app_IniInteger,
    ::testing::Values(IntegerCase{"-50", -50}, IntegerCase{"0", 0}, IntegerCase{"107", 107},
                      IntegerCase{"007", 7}, IntegerCase{"", 200}, IntegerCase{"abc", 200},
                      IntegerCase{"0x40", 64}, IntegerCase{"0X40", 64}, IntegerCase{"$40", 64},
                      IntegerCase{"$ff", 255}, IntegerCase{"  12  ", 12}, IntegerCase{"\"64\"", 64},
                      IntegerCase{"12abc", 200}, IntegerCase{"1.5", 200}, IntegerCase{"- 5", 200},
                      IntegerCase{"-", 200}, IntegerCase{"+5", 200}, IntegerCase{"0x", 200},
                      IntegerCase{"$", 200}, IntegerCase{"0xG1", 200}, IntegerCase{"$-40", 200},
                      IntegerCase{"0x-40", 200}, IntegerCase{"2147483647", 2147483647},
                      IntegerCase{"2147483648", 200}, IntegerCase{"-2147483648", -2147483647 - 1},
                      IntegerCase{"-2147483649", 200}, IntegerCase{"0x7FFFFFFF", 2147483647},
                      IntegerCase{"0x80000000", 200}, IntegerCase{"$100000000", 200}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Covers a file without the section and a section without the key. The second default is negative,
// which shows that the default is handed back as given and not clamped.
TEST(app_IniInteger, MissingKeyGivesDefault) {
  EXPECT_EQ(IniFile().ReadInteger("Form", "Top", 200), 200);
  EXPECT_EQ(IniFile::FromBytes("[Form]\r\n").ReadInteger("Form", "Left", -3), -3);
}

// A file text, one WriteString call, and the complete text expected afterwards, including line
// ends and untouched lines.
struct WriteCase {
  const char* what;
  std::string before;
  const char* section;
  const char* key;
  const char* value;
  std::string after;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << c.what;
}

class app_IniWrite : public ::testing::TestWithParam<WriteCase> {};

// Compares the bytes first and then reads the key back, so quoting added by the write must be
// undone by the read. This holds for short values without line breaks; values that are cut at a
// line break or at the read limit have their own tests below.
TEST_P(app_IniWrite, ChangesOnlyWhatItMust) {
  const WriteCase& c = GetParam();
  IniFile file = IniFile::FromBytes(c.before);
  file.WriteString(c.section, c.key, c.value);
  EXPECT_EQ(file.Bytes(), c.after) << c.what;
  EXPECT_EQ(file.ReadString(c.section, c.key, "<default>"), c.value) << c.what;
}

// Three groups of rules are covered. An existing key changes in place, keeping its spelling, the
// spacing before the value and its line end. A missing key goes after the last non-blank line of
// the first section of that name. A missing section goes to the end after one blank line, which is
// not doubled if it is already there. New lines end as the first line of the file does, with CR LF
// for an empty file.
INSTANTIATE_TEST_SUITE_P(
    Cases, app_IniWrite,
    ::testing::Values(
        WriteCase{"empty file gets the section", "", "Form", "Top", "1", "[Form]\r\nTop=1\r\n"},
        WriteCase{"value replaced where it stands", "[Form]\r\nTop=5\r\nLeft=6\r\n", "Form", "Top",
                  "0", "[Form]\r\nTop=0\r\nLeft=6\r\n"},
        WriteCase{"spelling of key and section kept", "[FORM]\r\ntop=-50\r\n", "Form", "Top", "0",
                  "[FORM]\r\ntop=0\r\n"},
        WriteCase{"spacing before the value kept", "[Form]\r\n  Top =  5  \r\n", "Form", "Top", "0",
                  "[Form]\r\n  Top =  0\r\n"},
        WriteCase{"LF line end of a changed line kept", "[Form]\nTop=5\nLeft=6\n", "Form", "Top",
                  "0", "[Form]\nTop=0\nLeft=6\n"},
        WriteCase{"same value leaves the line as it is",
                  "[Language]\r\nLanguage = \"Deutsch\"  \r\n", "Language", "Language", "Deutsch",
                  "[Language]\r\nLanguage = \"Deutsch\"  \r\n"},
        WriteCase{"empty value written as empty", "[Language]\r\nLoad PBook=Laden\r\n", "Language",
                  "Load PBook", "", "[Language]\r\nLoad PBook=\r\n"},
        WriteCase{"missing key after the section's last line, before blank lines",
                  "[Form]\r\nTop=1\r\n\r\n\r\n[Help]\r\nx=1\r\n", "Form", "Left", "2",
                  "[Form]\r\nTop=1\r\nLeft=2\r\n\r\n\r\n[Help]\r\nx=1\r\n"},
        WriteCase{"missing key after a comment that ends the section",
                  "[Form]\r\nTop=1\r\n; window place\r\n\r\n[Help]\r\n", "Form", "Left", "2",
                  "[Form]\r\nTop=1\r\n; window place\r\nLeft=2\r\n\r\n[Help]\r\n"},
        WriteCase{"missing key in an empty section", "[Form]\r\n[Help]\r\n", "Form", "Top", "1",
                  "[Form]\r\nTop=1\r\n[Help]\r\n"},
        WriteCase{"missing key after a last line without line end", "[Form]\r\nTop=1", "Form",
                  "Left", "2", "[Form]\r\nTop=1\r\nLeft=2\r\n"},
        WriteCase{"new line ends in LF in an LF file", "[Form]\nTop=1\n", "Form", "Left", "2",
                  "[Form]\nTop=1\nLeft=2\n"},
        WriteCase{"new line ends as the first line does", "[Form]\r\nTop=1\nA=1\n", "Form", "Left",
                  "2", "[Form]\r\nTop=1\nA=1\nLeft=2\r\n"},
        WriteCase{"missing key written as the caller spells it", "[form]\r\n", "Form",
                  "SMS credit:", "Kredit:", "[form]\r\nSMS credit:=Kredit:\r\n"},
        WriteCase{"missing section at the end after a blank line", "[A]\nx=1\n", "Form", "Top", "1",
                  "[A]\nx=1\n\n[Form]\nTop=1\n"},
        WriteCase{"missing section after a last line without line end", "[A]\r\nx=1", "Form", "Top",
                  "1", "[A]\r\nx=1\r\n\r\n[Form]\r\nTop=1\r\n"},
        WriteCase{"no second blank line before a missing section", "[A]\r\nx=1\r\n\r\n", "Form",
                  "Top", "1", "[A]\r\nx=1\r\n\r\n[Form]\r\nTop=1\r\n"},
        WriteCase{"comment line with the key's name is not the key", "[Form]\r\n;Top=9\r\n", "Form",
                  "Top", "1", "[Form]\r\n;Top=9\r\nTop=1\r\n"},
        WriteCase{"line without equals sign is not the key", "[Form]\r\nTop\r\n", "Form", "Top",
                  "1", "[Form]\r\nTop\r\nTop=1\r\n"},
        WriteCase{"key before the first section is not the key", "Top=9\r\n[Form]\r\n", "Form",
                  "Top", "1", "Top=9\r\n[Form]\r\nTop=1\r\n"},
        WriteCase{"duplicate key: only the first changes", "[Form]\r\nTop=1\r\nTop=2\r\n", "Form",
                  "Top", "3", "[Form]\r\nTop=3\r\nTop=2\r\n"},
        WriteCase{"duplicate section: a missing key goes to the first",
                  "[Form]\r\nTop=1\r\n\r\n[Form]\r\nLeft=2\r\n", "Form", "Left", "3",
                  "[Form]\r\nTop=1\r\nLeft=3\r\n\r\n[Form]\r\nLeft=2\r\n"},
        WriteCase{"blanks at the ends are quoted to survive a read", "[A]\r\n", "A", "k", " x ",
                  "[A]\r\nk=\" x \"\r\n"},
        WriteCase{"enclosing quotes of the value are quoted", "[A]\r\n", "A", "k", "'x'",
                  "[A]\r\nk=\"'x'\"\r\n"},
        WriteCase{"a quote inside needs no quoting", "[A]\r\n", "A", "k", "5\" disk",
                  "[A]\r\nk=5\" disk\r\n"},
        WriteCase{"an equals sign in the value", "[A]\r\n", "A", "k", "a=b", "[A]\r\nk=a=b\r\n"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Lines added to one section move every section behind it; a section that
// holds no key yet, right behind, must move as well.
TEST(app_IniWrite, KeysAddedToAdjacentSectionsStayInTheirOwn) {
  IniFile file = IniFile::FromBytes("[Form]\r\n[Help]\r\n[Language]\r\nx=0\r\n");
  file.WriteString("Form", "Top", "1");
  file.WriteString("Help", "x", "2");
  // Going back to the first section after the second has grown checks that Left lands directly
  // after Top and that both later sections move again.
  file.WriteString("Form", "Left", "3");
  file.WriteString("Language", "y", "4");
  EXPECT_EQ(file.Bytes(),
            "[Form]\r\nTop=1\r\nLeft=3\r\n[Help]\r\nx=2\r\n[Language]\r\nx=0\r\ny=4\r\n");
  // Both sections now hold a key x with different values, so a lookup that ran across a section
  // border would return the wrong one.
  EXPECT_EQ(file.ReadString("Help", "x", "-"), "2");
  EXPECT_EQ(file.ReadString("Language", "x", "-"), "0");
}

// Everything from the line break on is dropped. Written out whole, the value would add a second
// [B] header before the real one, and since the first section of a name counts, later lookups in B
// would go to the wrong place.
TEST(app_IniWriteValue, LineBreakEndsTheValueAndKeepsTheFileIntact) {
  IniFile file = IniFile::FromBytes("[A]\r\nk=1\r\n[B]\r\n");
  file.WriteString("A", "k", "first\r\n[B]\r\nsecond");
  EXPECT_EQ(file.Bytes(), "[A]\r\nk=first\r\n[B]\r\n");
}

// Found by the settings fuzz target: a value read with a lone CR inside must
// be written back whole, or a close would change a caption nobody touched.
TEST(app_IniWriteValue, LoneCarriageReturnInsideAValueSurvivesTheRoundTrip) {
  // The value begins with a quote but ends in S, so there is no enclosing pair to remove and the
  // quotes belong to the text. The CR is not followed by LF and so does not end the line.
  IniFile file = IniFile::FromBytes("[A]\r\nk=\"x\" S\rcS\r\n");
  const std::string read = file.ReadString("A", "k", "");
  EXPECT_EQ(read, "\"x\" S\rcS");
  // The appended character makes the value differ from the stored one. An unchanged value would
  // leave the line alone and test nothing about writing the CR.
  file.WriteString("A", "k", read + "!");
  // Parses the written bytes afresh, so the result depends on the text itself and not on anything
  // the first object still holds.
  EXPECT_EQ(IniFile::FromBytes(file.Bytes()).ReadString("A", "k", ""), read + "!");
}

// The read limit does not shorten what is stored: all 3000 characters are in the file, while
// ReadString returns the first 2047 and leaves out the other 953.
TEST(app_IniWriteValue, LongValueIsWrittenWholeAndReadUpToTheLimit) {
  IniFile file;
  const std::string value(3000, 'x');
  file.WriteString("A", "k", value);
  EXPECT_EQ(file.Bytes(), "[A]\r\nk=" + value + "\r\n");
  EXPECT_EQ(file.ReadString("A", "k", ""), value.substr(0, 2047));
}

TEST(app_IniWriteValue, WriteIntegerIsDecimal) {
  IniFile file;
  file.WriteInteger("Form", "Top", -7);
  file.WriteInteger("Form", "Left", 64);
  EXPECT_EQ(file.Bytes(), "[Form]\r\nTop=-7\r\nLeft=64\r\n");
}

// Every line the program does not own survives a write byte for byte.
TEST(app_IniWriteValue, ForeignLinesSurviveByteForByte) {
  // Mixes comment styles, both line ends, a line without an equals sign, a blank line holding a
  // tab, a repeated section and a last line without a line end, so that any normalising of the
  // text would show.
  const std::string before =
      "; Vardolin texts, Czech\r\n"
      "# second comment style\n"
      "stray line without equals\r\n"
      "[Form]\r\n"
      "Top=10\r\n"
      "Extra = kept \"as is\"   \r\n"
      "\r\n"
      "[Colours]\n"
      "Gauge = lime\n"
      "\t\n"
      "[Form]\r\n"
      "Top=99\r\n"
      "[Language]\r\n"
      "Language=Cesky";
  IniFile file = IniFile::FromBytes(before);
  // Parsing and giving back the bytes must be lossless before any write. If this fails, the
  // comparison after the writes would say nothing about the writes.
  ASSERT_EQ(file.Bytes(), before);
  // The sole real change. It goes to the first [Form], while Top=99 in the second one stays.
  file.WriteString("Form", "Top", "20");
  // These two writes repeat the stored values, so the lines must keep their form: the last line
  // gets no line end, and the spacing around the equals sign in the Gauge line remains.
  file.WriteString("Language", "Language", "Cesky");
  file.WriteString("Colours", "Gauge", "lime");
  EXPECT_EQ(file.Bytes(),
            "; Vardolin texts, Czech\r\n"
            "# second comment style\n"
            "stray line without equals\r\n"
            "[Form]\r\n"
            "Top=20\r\n"
            "Extra = kept \"as is\"   \r\n"
            "\r\n"
            "[Colours]\n"
            "Gauge = lime\n"
            "\t\n"
            "[Form]\r\n"
            "Top=99\r\n"
            "[Language]\r\n"
            "Language=Cesky");
}

// A load without a readable file raises nothing and gives an empty object, on which lookups return
// their defaults.
TEST(app_IniFileLoad, MissingOrUnreadableFileIsEmpty) {
  TempDir dir;
  const IniFile missing = IniFile::Load(dir / "none.ini");
  EXPECT_EQ(missing.Bytes(), "");
  EXPECT_EQ(missing.ReadInteger("Form", "Top", 200), 200);
  // A folder in the file's place cannot be read as a file.
  const IniFile folder = IniFile::Load(dir.path());
  EXPECT_EQ(folder.Bytes(), "");
}

// Windows Notepad saves "Unicode" as UTF-16 with a byte order mark: such a
// file is read as its text and saved in UTF-16 again, with the same mark,
// line ends and every line it had; one that is not well-formed UTF-16 is
// not read (and so never replaced).
TEST(app_IniFileUtf16, IsReadAndWrittenBackInUtf16) {
  // Builds the expected file bytes independently of IniFile: the byte order mark, then two bytes
  // for each UTF-16 unit. The unit 010D becomes 01 0D in big-endian order and 0D 01 in
  // little-endian order.
  const auto utf16 = [](const std::u16string& text, bool big) {
    std::string bytes = big ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t c : text) {
      const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
      bytes += big ? hi : lo;
      bytes += big ? lo : hi;
    }
    return bytes;
  };
  for (const bool big : {false, true}) {
    TempDir dir;
    const std::filesystem::path path = dir / "vardolin.ini";
    // The last character lies above U+FFFF and takes two UTF-16 units, D83D and DCDE. It must come
    // out as the single four-byte UTF-8 sequence F0 9F 93 9E, not as two separately converted
    // halves.
    WriteBytes(
        path,
        utf16(u"; N\u00e1vod\r\n[Language]\r\nLoad PBook=Na\u010d\u00edst \U0001F4DE\r\n", big));
    // Starts with a value other than the expected one, so a Load that did not set the result would
    // fail the check.
    FileRead how = FileRead::kMissing;
    IniFile file = IniFile::Load(path, &how);
    ASSERT_EQ(how, FileRead::kRead) << big;
    EXPECT_TRUE(file.IsUtf16());
    EXPECT_EQ(file.ReadText("Language", "Load PBook", ""), "Na\xC4\x8D\xC3\xADst \xF0\x9F\x93\x9E");
    // WriteText takes UTF-8. The new key must reach the file in the byte order that it was loaded
    // with, as the comparison after the save shows.
    file.WriteText("Language", "Save PBook", "Ulo\xC5\xBEit");
    file.Save(path);
    EXPECT_EQ(ReadBytes(path),
              utf16(u"; N\u00e1vod\r\n[Language]\r\nLoad PBook=Na\u010d\u00edst \U0001F4DE\r\n"
                    u"Save PBook=Ulo\u017eit\r\n",
                    big))
        << big;
  }
  // The lengths are given explicitly because the texts contain zero bytes, at which construction
  // from a plain C string would stop. The first has five bytes after the mark, so the last unit is
  // incomplete; in the second the unit D800 is followed by a bracket instead of its second half.
  for (const std::string& bad : {std::string("\xFF\xFE[\0A\0]", 7),         // odd length
                                 std::string("\xFF\xFE\x00\xD8[\0", 6)}) {  // lone surrogate
    TempDir dir;
    WriteBytes(dir / "bad.ini", bad);
    FileRead how = FileRead::kMissing;
    IniFile::Load(dir / "bad.ini", &how);
    EXPECT_EQ(how, FileRead::kUnreadable);
  }
}

TEST(app_IniFileSave, WritesTheBytesAndReadsThemBack) {
  TempDir dir;
  const std::filesystem::path path = dir / "vardolin.ini";
  // Mixed line ends and an unfinished last line, so that a save which tidied the text would not
  // give the same bytes.
  const std::string bytes = "; c\n[Form]\r\nTop=1\r\nLeft=2";
  IniFile::FromBytes(bytes).Save(path);
  EXPECT_EQ(ReadBytes(path), bytes);
  EXPECT_EQ(IniFile::Load(path).Bytes(), bytes);

  IniFile file = IniFile::Load(path);
  file.WriteString("Form", "Left", "3");
  file.Save(path);
  // The changed last line still has no line end, as before the write.
  EXPECT_EQ(ReadBytes(path), "; c\n[Form]\r\nTop=1\r\nLeft=3");
  // Nothing but the file is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

#if !defined(_WIN32)  // POSIX modes and links
// Saving through a symbolic link must change the file it points to and leave the link in place.
// Renaming a new file over the link's own path would replace the link and leave the real file with
// its old text.
TEST(app_IniFileSave, KeepsPermissionsAndFollowsALink) {
  TempDir dir;
  const std::filesystem::path real = dir / "real.ini";
  const std::filesystem::path link = dir / "vardolin.ini";
  WriteBytes(real, "[Form]\r\nTop=1\r\n");
  // With a common umask such as 022 a new file would get 0644, so 0640 afterwards shows that the
  // mode was carried over and not left to chance.
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  std::filesystem::create_symlink(real, link);

  IniFile file = IniFile::Load(link);
  file.WriteString("Form", "Top", "2");
  file.Save(link);

  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadBytes(real), "[Form]\r\nTop=2\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  // The mask drops the file type bits from st_mode and keeps the permission bits together with the
  // setuid, setgid and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}
#endif

// These fail for every user, root included, so they run as they are.
TEST(app_IniFileSave, ErrorNamesTheFullPath) {
  TempDir dir;
  const IniFile file = IniFile::FromBytes("[Form]\r\nTop=1\r\n");

  const std::filesystem::path no_folder = dir / "missing" / "vardolin.ini";
  try {
    file.Save(no_folder);
    // Reached only when Save returned without raising. It records the failure and lets the
    // remaining cases of this test run.
    ADD_FAILURE() << "no error for a missing folder";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + no_folder.string());
  }

  // A folder where the file should be.
  const std::filesystem::path folder = dir / "vardolin.ini";
  std::filesystem::create_directory(folder);
  try {
    file.Save(folder);
    ADD_FAILURE() << "no error for a folder in the file's place";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + folder.string());
  }
  // The failed save must not have removed or replaced the folder that stood in the way.
  EXPECT_TRUE(std::filesystem::is_directory(folder));

  // A relative path (from the test's working folder, which has no such
  // folder) is named in full.
  const std::filesystem::path relative =
      std::filesystem::path("no-folder-" + dir.path().filename().string()) / "vardolin.ini";
  // The case needs a parent folder that does not exist. The name borrows the temporary folder's
  // name to make a clash in the working folder unlikely, and this check confirms it.
  ASSERT_FALSE(std::filesystem::exists(relative.parent_path()));
  try {
    file.Save(relative);
    ADD_FAILURE() << "no error for a relative path";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "Unable to write to " + std::filesystem::absolute(relative).string());
  }
}

#if !defined(_WIN32)  // POSIX users and modes; tests/windows has the Windows cases
// Root may write any file whatever its permissions, so the write-protection
// cases run in a child process that first becomes an ordinary user ("nobody").
// The child exits with 0 when Save raised the expected error, 1 when it did
// not raise, 2 for another message, 3 when it could not give up root.
[[noreturn]] void SaveAsOrdinaryUser(const IniFile& file, const std::filesystem::path& path) {
  // The group is given up before the user: after setuid the process no longer has the right to
  // change its group, and setgid would fail. Someone who is not root skips both calls.
  if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(3);
  try {
    file.Save(path);
  } catch (const Error& e) {
    // The path has to be absolute, since the message names the full path and is compared with the
    // path as passed in. std::_Exit ends the child at once, without exit handlers or static
    // destructors.
    std::_Exit(std::string(e.what()) == "Unable to write to " + path.string() ? 0 : 2);
  }
  std::_Exit(1);
}

// GoogleTest runs suites whose names end in DeathTest before the others, which keeps the child
// processes away from threads that later tests might start.
TEST(app_IniFileSaveDeathTest, WriteProtectedFileIsNotReplaced) {
  TempDir dir;
  // The folder is open to everybody, so only the file's own protection stops
  // the write (a rename over it would otherwise succeed).
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const std::filesystem::path path = dir / "vardolin.ini";
  const std::string before = "[Form]\r\nTop=1\r\n";
  WriteBytes(path, before);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  // Holds Top=2 where the file on disk has Top=1, so a save that went through would be visible in
  // the bytes compared afterwards.
  const IniFile file = IniFile::FromBytes("[Form]\r\nTop=2\r\n");

  // The call runs in the child, and the parent sees just its exit code: 0 means that Save raised
  // the expected error. The empty pattern accepts any output.
  EXPECT_EXIT(SaveAsOrdinaryUser(file, path), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadBytes(path), before);
  // One entry in the folder means that the refused save left no temporary file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

// Root may write any file, but one without any write permission was
// protected by someone: it is not replaced behind his back.
TEST(app_IniFileSave, AWriteProtectedFileIsNotReplacedAlsoByRoot) {
  TempDir dir;
  const std::filesystem::path path = dir / "vardolin.ini";
  const std::string before = "[Form]\r\nTop=1\r\n";
  WriteBytes(path, before);
  // Mode 0444 has no write bit for anyone, which is what Save must respect even though the system
  // would let root write. An ordinary user running this test gets the same error.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  try {
    IniFile::FromBytes("[Form]\r\nTop=2\r\n").Save(path);
    ADD_FAILURE() << "saved over a write-protected file";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + path.string());
  }
  EXPECT_EQ(ReadBytes(path), before);
}

TEST(app_IniFileSaveDeathTest, WriteProtectedFolderLeavesTheFileAsItWas) {
  TempDir dir;
  const std::filesystem::path path = dir / "vardolin.ini";
  const std::string before = "[Form]\r\nTop=1\r\n";
  WriteBytes(path, before);
  // The file itself may be written by everybody, the folder by nobody: the
  // whole file is written or nothing.
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  // Done after the file has been written, because with mode 0555 an ordinary user can no longer
  // create files in the folder.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  const IniFile file = IniFile::FromBytes("[Form]\r\nTop=2\r\n");

  // Mode 0666 would allow overwriting the file in place, but a failure halfway would then leave it
  // damaged. The expected result is an error with the old text intact.
  EXPECT_EXIT(SaveAsOrdinaryUser(file, path), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadBytes(path), before);

  // The same folder with a name that does not exist yet: the error must come here too, and no
  // empty or partial file may appear.
  const std::filesystem::path new_file = dir / "new.ini";
  EXPECT_EXIT(SaveAsOrdinaryUser(file, new_file), ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(std::filesystem::exists(new_file));
}
#endif

}  // namespace
}  // namespace vardolin
