// The Windows backends of the platform that need Windows itself (run under
// wine): where the settings file goes, the file calls, and the ANSI code
// page of the locale the program runs in.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/ini_file.h"
#include "app/settings.h"
#include "platform/code_page.h"
#include "platform/file_calls.h"
#include "platform/settings_place.h"
#include "tests/app/temp_dir.h"

namespace vardolin {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::WriteBytes;

TEST(windows_SettingsPlace, BesideTheProgramOrInTheUsersApplicationData) {
  const fs::path self = OwnExecutablePath();
  EXPECT_TRUE(self.is_absolute()) << self.string();
  EXPECT_EQ(self.extension(), ".exe");

  const UserSettingsPlace place = DefaultUserSettingsPlace();
  const char* appdata = std::getenv("APPDATA");
  ASSERT_NE(appdata, nullptr);
  EXPECT_EQ(place.config_home, fs::path(appdata));
  EXPECT_EQ(place.folder_name, "Vardolin");

  TempDir dir;
  EXPECT_TRUE(place.program_folder_usable(dir.path()));
  EXPECT_FALSE(place.program_folder_usable(dir / "missing"));
  // The probe leaves nothing behind.
  EXPECT_TRUE(fs::is_empty(dir.path()));

  // A program folder where this user can write: the file beside the program.
  EXPECT_EQ(ResolveSettingsLocation(dir / "vardolin.exe").file, dir / "vardolin.ini");
}

// Z:\proc is the Linux /proc under wine: nobody creates a file there, root
// neither, as nobody creates one under Program Files but an administrator.
TEST(windows_SettingsPlace, FolderThatTakesNoFileSendsTheFileToAppData) {
  const fs::path folder = "Z:\\proc";
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no Z:\\proc: not under wine";
  const UserSettingsPlace place = DefaultUserSettingsPlace();
  ASSERT_FALSE(place.program_folder_usable(folder));
  const SettingsLocation location = ResolveSettingsLocation(folder / "vardolin.exe");
  EXPECT_EQ(location.file, place.config_home / "Vardolin" / "vardolin.ini");
  // The file beside the program is taken over at the first close.
  EXPECT_EQ(location.seed, folder / "vardolin.ini");
  EXPECT_TRUE(location.create_folder);
}

TEST(windows_FileCalls, ReadOnlyFilesFoldersAndPaths) {
  TempDir dir;
  const std::string file = files::PathText(dir / "unit.kvt");
  WriteBytes(dir / "unit.kvt", "a");
  EXPECT_TRUE(files::MayWrite(file));
  fs::permissions(dir / "unit.kvt", fs::perms::owner_read);
  EXPECT_FALSE(files::MayWrite(file));
  EXPECT_EQ(errno, EACCES);
  fs::permissions(dir / "unit.kvt", fs::perms::owner_all);

  // A folder opened as a file says what it is.
  EXPECT_EQ(files::Open(files::PathText(dir.path()), files::OpenFor::kReading), -1);
  EXPECT_EQ(errno, EISDIR);

  // The replacement of a file that exists, in one step.
  WriteBytes(dir / "new.tmp", "b");
  ASSERT_EQ(files::Replace(files::PathText(dir / "new.tmp"), file), 0);
  EXPECT_FALSE(fs::exists(dir / "new.tmp"));
  EXPECT_EQ(testing_support::ReadBytes(dir / "unit.kvt"), "b");

  // The full path, without the "\\?\" of the long form.
  const std::string real = files::RealPath(file);
  EXPECT_EQ(real.rfind("\\\\?\\", 0), std::string::npos) << real;
  EXPECT_EQ(fs::path(real).filename(), "unit.kvt");

  EXPECT_EQ(files::FolderOf("C:\\Users\\tech\\unit.kvt"), "C:\\Users\\tech");
  EXPECT_EQ(files::FolderOf("C:/Users/tech/unit.kvt"), "C:/Users/tech");
  EXPECT_EQ(files::FolderOf("C:\\unit.kvt"), "C:\\");
  EXPECT_EQ(files::FolderOf("unit.kvt"), ".");
}

// (Under wine, file names beyond ASCII need a locale that the Linux system
// has installed: the case runs in C.UTF-8.)
TEST(windows_FileCalls, PathsBeyondTheAnsiCodePageKeepTheirNames) {
  TempDir dir;
  // "Přehled Łódź" in UTF-8: not all of it in any one ANSI code page.
  const std::string name = "P\xC5\x99" "ehled \xC5\x81\xC3\xB3" "d\xC5\xBA.ini";
  const fs::path path = dir.path() / files::PathOf(name);
  IniFile::FromBytes("[Form]\r\nTop=7\r\n").Save(path);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(IniFile::Load(path).ReadInteger("Form", "Top", 0), 7);
  EXPECT_EQ(files::PathText(path.filename()), name);
}

// Run with the locale of another code page each (tests/windows/CMakeLists.txt:
// VARDOLIN_EXPECTED_CODE_PAGE and LC_ALL); the Windows unit tests run in
// windows-1250.
struct CodePageCase {
  unsigned code_page;
  const char* file_bytes;  // a caption in that code page, not UTF-8
  const char* caption;     // what the window shows (UTF-8)
  const char* foreign;     // a caption with a character the code page lacks
};

const CodePageCase kCodePages[] = {
    // 0xE8: "č" in windows-1250, "è" in windows-1252, "и" in windows-1251.
    {1250, "Na\xE8\xEDst", "Na\xC4\x8D\xC3\xADst", "\xD0\x98"},
    {1252, "Ouvrir \xE8", "Ouvrir \xC3\xA8", "\xC4\x8D"},
    {1251, "\xC7\xE0\xE3\xF0\xF3\xE7\xE8\xF2\xFC", "\xD0\x97\xD0\xB0\xD0\xB3\xD1\x80\xD1\x83\xD0\xB7"
                                                 "\xD0\xB8\xD1\x82\xD1\x8C",
     "\xC4\x8D"},
    // Shift JIS "読込" (two bytes a character).
    {932, "\x93\xC7\x8D\x9E", "\xE8\xAA\xAD\xE8\xBE\xBC", "\xC4\x8D"},
};

TEST(windows_CodePage, FileThatIsNotUtf8IsReadInTheSystemsAnsiCodePage) {
  const char* expected = std::getenv("VARDOLIN_EXPECTED_CODE_PAGE");
  if (expected == nullptr) GTEST_SKIP() << "runs as Windows.CodePage<N>, in that code page's locale";
  const unsigned wanted = static_cast<unsigned>(std::atoi(expected));
  EXPECT_EQ(FallbackCodePage(), ::GetACP());
  ASSERT_EQ(FallbackCodePage(), wanted) << "the locale of the run does not give code page "
                                        << wanted;
  const CodePageCase* c = nullptr;
  for (const CodePageCase& candidate : kCodePages) {
    if (candidate.code_page == wanted) c = &candidate;
  }
  ASSERT_NE(c, nullptr);

  const std::string bytes = std::string("[Language]\r\nLoad PBook=") + c->file_bytes + "\r\n";
  IniFile file = IniFile::FromBytes(bytes);
  EXPECT_EQ(file.Encoding(), TextEncoding::kAnsi);
  EXPECT_EQ(file.ReadText("Language", "Load PBook", ""), c->caption);

  // The same caption written back keeps the file's bytes.
  file.WriteText("Language", "Load PBook", c->caption);
  EXPECT_EQ(file.Bytes(), bytes);

  // A caption the code page has no bytes for turns the file into UTF-8,
  // the old caption kept.
  file.WriteText("Language", "Save PBook", c->foreign);
  EXPECT_EQ(file.Encoding(), TextEncoding::kUtf8);
  EXPECT_EQ(file.ReadText("Language", "Load PBook", ""), c->caption);
  EXPECT_EQ(file.ReadText("Language", "Save PBook", ""), c->foreign);
}

}  // namespace
}  // namespace vardolin
