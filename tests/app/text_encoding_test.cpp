// The encodings of the settings file's texts, its CR-only line ends, and how
// a file is found (missing, unreadable, not a file).

#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/ini_file.h"
#include "app/text_codec.h"
#include "platform/error.h"
#include "tests/app/temp_dir.h"

namespace vardolin {
namespace {

using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;
using namespace std::string_literals;

// "Načíst" in both encodings, and text the code page has no byte for.
constexpr std::string_view kNacistUtf8 = "Na\xC4\x8D\xC3\xADst";
constexpr std::string_view kNacist1250 = "Na\xE8\xEDst";
constexpr std::string_view kRussianUtf8 = "\xD0\x97\xD0\xB0\xD0\xB3\xD1\x80\xD1\x83\xD0\xB7\xD0\xB8\xD1\x82\xD1\x8C";  // "Загрузить"

// ---- The codec ------------------------------------------------------------

struct Utf8Case {
  const char* what;
  std::string bytes;
  bool valid;
};

class app_Utf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(app_Utf8, IsRecognisedStrictly) {
  EXPECT_EQ(IsValidUtf8(GetParam().bytes), GetParam().valid) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, app_Utf8,
    ::testing::Values(Utf8Case{"empty", "", true}, Utf8Case{"ASCII", "Load PBook", true},
                      Utf8Case{"Czech", std::string(kNacistUtf8), true},
                      Utf8Case{"four bytes", "\xF0\x9F\x93\x9E", true},
                      Utf8Case{"NUL and controls", std::string("a\0b\x01", 4), true},
                      Utf8Case{"windows-1250 text", std::string(kNacist1250), false},
                      Utf8Case{"lone continuation byte", "a\x80", false},
                      Utf8Case{"cut sequence at the end", "Na\xC4", false},
                      Utf8Case{"overlong slash", "\xC0\xAF", false},
                      Utf8Case{"overlong three bytes", "\xE0\x80\xAF", false},
                      Utf8Case{"surrogate", "\xED\xA0\x80", false},
                      Utf8Case{"above U+10FFFF", "\xF4\x90\x80\x80", false},
                      Utf8Case{"byte FF", "\xFF", false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(app_Windows1250, EveryByteDecodesAndEncodesBackToItself) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = Windows1250ToUtf8(all);
  EXPECT_TRUE(IsValidUtf8(utf8));
  EXPECT_EQ(Utf8Length(utf8), 256u);
  EXPECT_EQ(Utf8ToWindows1250(utf8), all);
}

TEST(app_Windows1250, CentralEuropeanLettersAndSigns) {
  EXPECT_EQ(Windows1250ToUtf8(kNacist1250), kNacistUtf8);
  // Č ř ž Ł ś ő € and the undefined byte 0x81, which stands for U+0081.
  EXPECT_EQ(Windows1250ToUtf8("\xC8\xF8\x9E\xA3\x9C\xF5\x80\x81"),
            "\xC4\x8C\xC5\x99\xC5\xBE\xC5\x81\xC5\x9B\xC5\x91\xE2\x82\xAC\xC2\x81");
  EXPECT_EQ(Utf8ToWindows1250(kNacistUtf8), std::string(kNacist1250));
  EXPECT_EQ(Utf8ToWindows1250(kRussianUtf8), std::nullopt);
  EXPECT_EQ(Utf8ToWindows1250("\xC3\xB1"), std::nullopt);  // ñ: not in the code page
  EXPECT_EQ(Utf8ToWindows1250(kNacist1250), std::nullopt);  // not UTF-8 at all
}

TEST(app_Utf8, IllFormedBytesBecomeReplacementCharacters) {
  EXPECT_EQ(ToValidUtf8(kNacistUtf8), kNacistUtf8);
  EXPECT_EQ(ToValidUtf8("a\xFF" "b\xC4"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  EXPECT_EQ(Utf8PrefixLength(kNacistUtf8, 3), 4u);  // "Nač"
  EXPECT_EQ(Utf8PrefixLength(kNacistUtf8, 100), kNacistUtf8.size());
}

// ---- Texts in the file ------------------------------------------------------

struct TextReadCase {
  const char* what;
  std::string file;
  TextEncoding encoding;
  std::string load_pbook;  // what ReadText gives for Language/Load PBook, UTF-8
};

class app_IniText : public ::testing::TestWithParam<TextReadCase> {};

TEST_P(app_IniText, IsDecodedWithTheFilesEncoding) {
  const TextReadCase& c = GetParam();
  const IniFile file = IniFile::FromBytes(c.file);
  EXPECT_EQ(file.Encoding(), c.encoding) << c.what;
  EXPECT_EQ(file.ReadText("Language", "Load PBook", "<default>"), c.load_pbook) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, app_IniText,
    ::testing::Values(
        TextReadCase{"UTF-8 file", "[Language]\r\nLoad PBook=" + std::string(kNacistUtf8) + "\r\n",
                     TextEncoding::kUtf8, std::string(kNacistUtf8)},
        TextReadCase{"UTF-8 file with byte order mark",
                     "\xEF\xBB\xBF[Language]\r\nLoad PBook=" + std::string(kNacistUtf8) + "\r\n",
                     TextEncoding::kUtf8, std::string(kNacistUtf8)},
        TextReadCase{"windows-1250 file",
                     "[Language]\r\nLoad PBook=" + std::string(kNacist1250) + "\r\n",
                     TextEncoding::kAnsi, std::string(kNacistUtf8)},
        // One ill-formed byte anywhere makes the whole file windows-1250,
        // also the UTF-8 looking value of another key.
        TextReadCase{"one windows-1250 byte elsewhere",
                     "; Ko\x9E" "ek\r\n[Language]\r\nLoad PBook=\xC4\x8D\r\n",
                     TextEncoding::kAnsi, "\xC3\x84\xC5\xA4"},
        TextReadCase{"undefined byte 0x81", "[Language]\r\nLoad PBook=a\x81z\r\n",
                     TextEncoding::kAnsi, "a\xC2\x81z"},
        TextReadCase{"ASCII file", "[Language]\r\nLoad PBook=Laden\r\n", TextEncoding::kUtf8,
                     "Laden"},
        TextReadCase{"empty file", "", TextEncoding::kUtf8, "<default>"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(app_IniText, LimitCountsCharactersNotBytes) {
  std::string utf8_value;
  for (int i = 0; i < 2100; ++i) utf8_value += "\xC5\xA1";  // š, two bytes each
  const IniFile utf8 = IniFile::FromBytes("[A]\r\nk=" + utf8_value + "\r\n");
  EXPECT_EQ(utf8.ReadText("A", "k", ""), utf8_value.substr(0, 2 * 2047));

  const std::string cp1250_value(2100, '\x9A');  // š, one byte each
  const IniFile cp1250 = IniFile::FromBytes("[A]\r\nk=" + cp1250_value + "\r\n");
  const std::string read = cp1250.ReadText("A", "k", "");
  EXPECT_EQ(Utf8Length(read), 2047u);
  EXPECT_EQ(read, utf8_value.substr(0, 2 * 2047));
}

// A start reads every text and a close writes the same texts back: no byte of
// the file may change, whatever its encoding.
TEST(app_IniText, UnchangedTextsAreWrittenBackByteForByte) {
  std::string long_utf8;
  for (int i = 0; i < 1500; ++i) long_utf8 += "\xC4\x8D";
  const std::string files[] = {
      "[L]\r\na=" + std::string(kNacistUtf8) + "\r\nb= \"" + std::string(kRussianUtf8) +
          "\" \r\nc=" + long_utf8 + "x\r\n",
      "[L]\r\na=" + std::string(kNacist1250) + "\r\nb='\x81\x83\x88\x90\x98'\r\nc=" +
          std::string(3000, '\xE8') + "\r\n",
      // Not windows-1250 at all (a Latin-1 file, bytes that are no text):
      // read as windows-1250 and given back as they were.
      "[L]\r\na=Gr\xFC\xDF" "e\r\nb=\xFF\xFE\x00\x01\r\nc=\xC4\r\n"s,
  };
  for (const std::string& bytes : files) {
    IniFile file = IniFile::FromBytes(bytes);
    for (const char* key : {"a", "b", "c"}) {
      const std::string text = file.ReadText("L", key, "");
      ASSERT_TRUE(IsValidUtf8(text));
      file.WriteText("L", key, text);
    }
    EXPECT_EQ(file.Bytes(), bytes);
  }
}

TEST(app_IniText, ChangedTextIsStoredInTheFilesEncoding) {
  IniFile cp1250 = IniFile::FromBytes("[L]\r\na=" + std::string(kNacist1250) + "\r\n");
  cp1250.WriteText("L", "a", "Ulo\xC5\xBEit");  // Uložit
  cp1250.WriteText("L", "new", "\xC5\x81\xC3\xB3\x64\xC5\xBA");  // Łódź
  EXPECT_EQ(cp1250.Bytes(), "[L]\r\na=Ulo\x9Eit\r\nnew=\xA3\xF3" "d\x9F\r\n");

  IniFile utf8 = IniFile::FromBytes("[L]\r\na=x\r\n");
  utf8.WriteText("L", "a", kNacistUtf8);
  EXPECT_EQ(utf8.Bytes(), "[L]\r\na=" + std::string(kNacistUtf8) + "\r\n");
  // Bytes that are not UTF-8 do not make a UTF-8 file windows-1250.
  utf8.WriteText("L", "b", "\xFF");
  EXPECT_EQ(utf8.ReadText("L", "b", ""), "\xEF\xBF\xBD");
  EXPECT_EQ(utf8.Encoding(), TextEncoding::kUtf8);
}

// A text with a character that windows-1250 has no byte for cannot go into a
// windows-1250 file as it is: the file turns into UTF-8 as a whole, and every
// text in it reads as before.
TEST(app_IniText, CharacterWithoutWindows1250ByteTurnsTheFileIntoUtf8) {
  const std::string before = "\xEF\xBB\xBF; P\xF8" "eklad\r\n[L]\r\na=" + std::string(kNacist1250) +
                             "\r\nodd=\x81\r\n";
  IniFile file = IniFile::FromBytes(before);
  ASSERT_EQ(file.Encoding(), TextEncoding::kAnsi);
  file.WriteText("L", "b", kRussianUtf8);
  EXPECT_EQ(file.Encoding(), TextEncoding::kUtf8);
  EXPECT_EQ(file.Bytes(), "\xEF\xBB\xBF; P\xC5\x99" "eklad\r\n[L]\r\na=" + std::string(kNacistUtf8) +
                              "\r\nodd=\xC2\x81\r\nb=" + std::string(kRussianUtf8) + "\r\n");
  const IniFile again = IniFile::FromBytes(file.Bytes());
  EXPECT_EQ(again.ReadText("L", "a", ""), kNacistUtf8);
  EXPECT_EQ(again.ReadText("L", "odd", ""), "\xC2\x81");
  EXPECT_EQ(again.ReadText("L", "b", ""), kRussianUtf8);
}

// Replacing the only ill-formed value of a windows-1250 file could leave bytes
// that happen to be UTF-8; the next read would then decode the other texts
// differently. The file becomes UTF-8 on purpose instead.
TEST(app_IniText, ReplacingTheLastIllFormedValueKeepsTheOtherTexts) {
  // "Ă" in windows-1250 is C3; followed by "ş" (BA) the two bytes are UTF-8.
  IniFile file = IniFile::FromBytes("[L]\r\na=\xC3\xBA\r\nb=\xE8\r\n");
  ASSERT_EQ(file.Encoding(), TextEncoding::kAnsi);
  const std::string a = file.ReadText("L", "a", "");
  file.WriteText("L", "b", "x");
  const IniFile again = IniFile::FromBytes(file.Bytes());
  EXPECT_EQ(again.ReadText("L", "a", ""), a);
  EXPECT_EQ(again.ReadText("L", "b", ""), "x");
}

// ---- Line ends ---------------------------------------------------------------

TEST(app_IniLineEnds, CarriageReturnOnlyFileIsReadAsLines) {
  IniFile file = IniFile::FromBytes("; old Mac file\r[Form]\rTop=7\rLeft=9\r[Language]\rLoad=L\r");
  EXPECT_EQ(file.ReadInteger("Form", "Top", 0), 7);
  EXPECT_EQ(file.ReadInteger("Form", "Left", 0), 9);
  EXPECT_EQ(file.ReadText("Language", "Load", ""), "L");
  // Written back with its own line ends: nothing is appended as one long
  // line, and no LF enters the file.
  file.WriteInteger("Form", "Top", 8);
  file.WriteString("Form", "Width", "5");
  file.WriteString("Help", "Monitor", "Log\nsecond line");
  file.WriteText("Language", "Save", "S\rX");
  EXPECT_EQ(file.Bytes(),
            "; old Mac file\r[Form]\rTop=8\rLeft=9\rWidth=5\r[Language]\rLoad=L\rSave=S\r\r"
            "[Help]\rMonitor=Log\r");
  const IniFile again = IniFile::FromBytes(file.Bytes());
  EXPECT_EQ(again.ReadString("Help", "Monitor", ""), "Log");
  EXPECT_EQ(again.ReadInteger("Form", "Width", 0), 5);
}

TEST(app_IniLineEnds, LastCrOnlyLineWithoutEndGetsOneBeforeANewLine) {
  IniFile file = IniFile::FromBytes("[Form]\rTop=1");
  file.WriteString("Form", "Left", "2");
  EXPECT_EQ(file.Bytes(), "[Form]\rTop=1\rLeft=2\r");
}

TEST(app_IniLineEnds, AFileWithLfKeepsALoneCrInsideItsLines) {
  const IniFile file = IniFile::FromBytes("[A]\r\nk=a\rb\n");
  EXPECT_EQ(file.ReadString("A", "k", ""), "a\rb");
}

// ---- How a file is found ----------------------------------------------------

TEST(app_IniFileLoad, TellsMissingReadNotAFileAndTooLarge) {
  TempDir dir;
  FileRead how = FileRead::kRead;
  IniFile::Load(dir / "none.ini", &how);
  EXPECT_EQ(how, FileRead::kMissing);
  IniFile::Load(dir / "no-folder" / "none.ini", &how);
  EXPECT_EQ(how, FileRead::kMissing);

  WriteBytes(dir / "ok.ini", "[Form]\r\nTop=1\r\n");
  EXPECT_EQ(IniFile::Load(dir / "ok.ini", &how).ReadInteger("Form", "Top", 0), 1);
  EXPECT_EQ(how, FileRead::kRead);

  IniFile::Load(dir.path(), &how);
  EXPECT_EQ(how, FileRead::kNotAFile);

#if !defined(_WIN32)  // named pipes in the file system are POSIX's
  // A pipe does not hold the start waiting for a writer.
  ASSERT_EQ(::mkfifo((dir / "pipe.ini").c_str(), 0600), 0);
  EXPECT_EQ(IniFile::Load(dir / "pipe.ini", &how).Bytes(), "");
  EXPECT_EQ(how, FileRead::kNotAFile);
#endif

  WriteBytes(dir / "big.ini", "[Form]\r\nTop=1\r\n" + std::string(IniFile::kMaxFileSize, ';'));
  EXPECT_EQ(IniFile::Load(dir / "big.ini", &how).ReadInteger("Form", "Top", 0), 0);
  EXPECT_EQ(how, FileRead::kUnreadable);
}

#if !defined(_WIN32)  // POSIX pipes, users and modes
TEST(app_IniFileSave, APipeInTheFilesPlaceIsNotReplaced) {
  TempDir dir;
  const std::filesystem::path pipe = dir / "vardolin.ini";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_THROW(IniFile::FromBytes("[Form]\r\n").Save(pipe), Error);
  struct stat st {};
  ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// Root reads any file, so the child process becomes an ordinary user first.
// It exits 0 when the file was found unreadable, 1 otherwise, 3 when it could
// not give up root.
[[noreturn]] void LoadAsOrdinaryUser(const std::filesystem::path& path) {
  if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(3);
  FileRead how = FileRead::kRead;
  IniFile::Load(path, &how);
  std::_Exit(how == FileRead::kUnreadable ? 0 : 1);
}

TEST(app_IniFileLoadDeathTest, FileThatMayNotBeReadIsUnreadable) {
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const std::filesystem::path path = dir / "vardolin.ini";
  WriteBytes(path, "[Form]\r\nTop=1\r\n");
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  EXPECT_EXIT(LoadAsOrdinaryUser(path), ::testing::ExitedWithCode(0), "");
}
#endif


}  // namespace
}  // namespace vardolin
