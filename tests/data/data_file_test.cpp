#include "data/data_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <random>

#include <gtest/gtest.h>

#include "data/input_filters.h"
#include "platform/error.h"
#include "platform/file_calls.h"
#if !defined(_WIN32)
#include "tests/support/as_root.h"
#endif

namespace vardolin {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

#if defined(EDQUOT)
constexpr int kQuotaExceeded = EDQUOT;
#else
constexpr int kQuotaExceeded = ENOSPC;  // the C library of Windows has no quota error
#endif

std::string Repeat(std::string_view piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

// A unit's settings as the window holds them after filtering: all 29
// different, the texts with their leading blank.
DataFileValues SampleValues() {
  DataFileValues values;
  for (std::size_t i = 0; i < kValueFieldCount; ++i) {
    // The field number makes a shifted or swapped line visible. Field 1 becomes "+49170121*#" if
    // it is not a text, and field 18 becomes " Alarm lift 18 (floor 2)!" if it is one.
    const std::string n = std::to_string(i + 1);
    values[i] = kValueFields[i].filter == FilterKind::kSmsText ? " Alarm lift " + n + " (floor 2)!"
                                                               : "+4917012" + n + "*#";
  }
  return values;
}

DataFileValues AllEmpty() {
  return DataFileValues{};
}

// ---------------------------------------------------------------------------
// Format

TEST(data_FileFormat, AllEmptyIs58Bytes) {
  // 29 empty values, each still with its two-byte line end: 29 * 2 = 58.
  EXPECT_EQ(FormatDataFile(AllEmpty()), Repeat("\r\n", 29));
}

TEST(data_FileFormat, ValuesInLineOrderEachWithCrLf) {
  DataFileValues values;
  values[0] = "+4917012345";  // MASTER1
  values[17] = " Lift 1";     // SMSText1
  values[28] = "*100#";       // Credit
  // The unset fields must keep their lines, since a value is known only by its position. Indexes 1
  // to 16 give 16 empty lines and 18 to 27 give 10, so 1 + 16 + 1 + 10 + 1 = 29.
  EXPECT_EQ(FormatDataFile(values), "+4917012345\r\n" + Repeat("\r\n", 16) + " Lift 1\r\n" +
                                        Repeat("\r\n", 10) + "*100#\r\n");
}

// ---------------------------------------------------------------------------
// Parse

TEST(data_FileParse, RoundTripGivesEveryValueBack) {
  const DataFileValues values = SampleValues();
  // The parser's result is an optional, and an empty optional equals no set of values, so a file
  // taken for empty fails here too.
  EXPECT_EQ(ParseDataFile(FormatDataFile(values)), values);
  EXPECT_EQ(ParseDataFile(FormatDataFile(AllEmpty())), AllEmpty());
}

TEST(data_FileParse, EmptyFileChangesNothing) {
  // No values at all (nullopt) is a different result from 29 empty values, which a single line end
  // already produces. Byte 26 as the very first byte counts as an empty file, whatever follows it.
  EXPECT_EQ(ParseDataFile(""), std::nullopt);
  EXPECT_EQ(ParseDataFile("\x1a"), std::nullopt);
  EXPECT_EQ(ParseDataFile("\x1a"
                          "+4917012345\r\n"),
            std::nullopt);
}

struct ParseCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> leading;  // Expected first values; all others empty.
};

// googletest finds this function by the parameter's type and uses it to show a case by its name
// instead of dumping its bytes. Blanks become underscores, so the name stays one word.
void PrintTo(const ParseCase& c, std::ostream* out) {
  for (const char* p = c.what; *p != '\0'; ++p) *out << (*p == ' ' ? '_' : *p);
}

class data_FileParseLines : public ::testing::TestWithParam<ParseCase> {};

TEST_P(data_FileParseLines, ReadsTheValues) {
  const ParseCase& c = GetParam();
  DataFileValues expected;
  // The fields a case does not list stay empty and are compared as well: {"12", "", "7"} also
  // demands that fields 4 to 29 are empty.
  for (std::size_t i = 0; i < c.leading.size(); ++i) expected[i] = c.leading[i];
  EXPECT_EQ(ParseDataFile(c.bytes), expected) << c.what;
}

// The line feed alone ends a line, and carriage returns are dropped wherever they stand, so 12 CR
// 34 CR LF gives "1234". Byte 26 cuts only its own line here: the second line starts with it and
// yields an empty value, yet the third still gives "7". Literals are split after \x1a because a
// hex escape swallows every hex digit that follows, so 34 written directly behind it would become
// part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, data_FileParseLines,
    ::testing::Values(
        ParseCase{"one empty line empties all 29", "\r\n", {}},
        ParseCase{"one line feed empties all 29", "\n", {}},
        ParseCase{"line feed alone ends a line", "1\n2\n3\n", {"1", "2", "3"}},
        ParseCase{"mixed line ends", "1\r\n2\n3\r\n", {"1", "2", "3"}},
        ParseCase{"lone carriage return dropped", "12\r34\r\n5\r\n", {"1234", "5"}},
        ParseCase{"carriage returns before the line end dropped", "12\r\r\n5\r\n", {"12", "5"}},
        ParseCase{"carriage return alone is one empty line", "\r", {}},
        ParseCase{"last line without line end", "1\r\n2", {"1", "2"}},
        ParseCase{"byte 26 ends the value and the rest of its line is skipped",
                  "12\x1a"
                  "34\r\n\x1a"
                  "56\r\n7\r\n",
                  {"12", "", "7"}},
        ParseCase{"byte 26 in the last line", "1\r\n2\x1a\r\n", {"1", "2"}},
        ParseCase{"values are not filtered",
                  " +49 170 \r\nAlarm\r\n\"x\"\r\n",
                  {" +49 170 ", "Alarm", "\"x\""}},
        ParseCase{"ten lines set the first ten",
                  "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n",
                  {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
        ParseCase{"a long line is read whole", Repeat("9", 5000) + "\r\n", {Repeat("9", 5000)}}));

TEST(data_FileParse, LinesAfterThe29thAreIgnored) {
  std::string bytes;
  DataFileValues expected;
  for (int i = 1; i <= 31; ++i) {
    bytes += "L" + std::to_string(i) + "\r\n";
    // L30 and L31 go into the file but not into the expected values.
    if (i <= 29) expected[i - 1] = "L" + std::to_string(i);
  }
  EXPECT_EQ(ParseDataFile(bytes), expected);
  // The surplus has no line end here, so an unfinished 30th line must not disturb the 29 before it
  // either.
  EXPECT_EQ(ParseDataFile(FormatDataFile(expected) + "garbage without line end"), expected);
}

TEST(data_FileParse, LineFeedOnlyFileLoadsLikeCrLf) {
  const DataFileValues values = SampleValues();
  std::string lf_only;
  for (const std::string& v : values) lf_only += v + "\n";
  EXPECT_EQ(ParseDataFile(lf_only), values);
}

// ---------------------------------------------------------------------------
// Files on disk

std::string ReadBytes(const std::string& path) {
  // A file that cannot be opened gives an empty string and no failure of its own. The comparisons
  // therefore use contents that are not empty.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Only Error is caught; any other exception passes through to the caller. A call that throws
// nothing gives "(no error)", which matches no expected message, so a missing failure is noticed.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& e) {
    return e.what();
  }
  return "(no error)";
}

// Outcome of an action run with the rights of an ordinary user.
struct Unprivileged {
  // When this is set the action did not run as wanted, and message holds the reason to show with
  // GTEST_SKIP.
  bool skipped = false;
  std::string message;  // The Error's text, "(no error)" or "(other exception)".
};

// Runs `action` without root rights, so that file permissions apply as they
// do for a technician. As root the action runs in a child process switched
// to the user "nobody" (65534); otherwise it runs here.
Unprivileged RunUnprivileged(const std::function<void()>& action) {
#if defined(_WIN32)  // the permissions of Windows apply to every user alike here
  return {false, ErrorOf(action)};
#else
  if (::geteuid() != 0) return {false, ErrorOf(action)};
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {true, "pipe failed"};
  const pid_t child = ::fork();
  if (child < 0) return {true, "fork failed"};
  if (child == 0) {
    ::close(pipe_fds[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(3);
    std::string message;
    try {
      message = ErrorOf(action);
    } catch (...) {
      message = "(other exception)";
    }
    ssize_t ignored = ::write(pipe_fds[1], message.data(), message.size());
    (void)ignored;
    _exit(0);
  }
  ::close(pipe_fds[1]);
  std::string message;
  char buffer[256];
  ssize_t got;
  while ((got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) message.append(buffer, got);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 3) {
    return {true, "cannot switch to user nobody in a child process"};
  }
  return {false, message};
#endif
}

// A fresh folder per test, removed afterwards with everything in it.
class data_FileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    for (int attempt = 0; attempt < 100 && dir_.empty(); ++attempt) {
      const fs::path candidate =
          fs::temp_directory_path() / ("vardolin-data-" + std::to_string(random()));
      std::error_code ec;
      if (fs::create_directory(candidate, ec)) dir_ = candidate;
    }
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    // Windows removes no read-only file: every file is made writable first.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir_, ec)) {
      fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ec);
    }
    fs::remove_all(dir_);
  }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  // Names of everything in the folder: shows a temporary file left behind.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives names in no fixed order; sorting lets tests compare with a
    // literal list.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

TEST_F(data_FileOnDisk, SaveCreatesTheFileAndLoadGivesTheValuesBack) {
  const std::string path = PathOf("unit.kvt");
#if !defined(_WIN32)  // a new file's mode from the umask
  const mode_t old_mask = ::umask(027);
  SaveDataFile(path, SampleValues());
  ::umask(old_mask);
  EXPECT_EQ(fs::status(path).permissions(), static_cast<fs::perms>(0640));
#else
  SaveDataFile(path, SampleValues());
#endif
  EXPECT_EQ(ReadBytes(path), FormatDataFile(SampleValues()));
  EXPECT_EQ(LoadDataFile(path), SampleValues());
  EXPECT_EQ(Listing(), std::vector<std::string>{"unit.kvt"});
}

TEST_F(data_FileOnDisk, AllEmptySavesAs58Bytes) {
  const std::string path = PathOf("empty.kvt");
  SaveDataFile(path, AllEmpty());
  EXPECT_EQ(fs::file_size(path), 58u);
  EXPECT_EQ(LoadDataFile(path), AllEmpty());
}

#if !defined(_WIN32)  // POSIX modes
TEST_F(data_FileOnDisk, SaveReplacesAnExistingFileAndKeepsItsPermissions) {
  const std::string path = PathOf("unit.kvt");
  WriteBytes(path, Repeat("old line that is longer than the new ones\r\n", 100));
  fs::permissions(path, static_cast<fs::perms>(0604));
  SaveDataFile(path, SampleValues());
  EXPECT_EQ(ReadBytes(path), FormatDataFile(SampleValues()));
  EXPECT_EQ(fs::status(path).permissions(), static_cast<fs::perms>(0604));
  EXPECT_EQ(Listing(), std::vector<std::string>{"unit.kvt"});
}
#endif

// Writers that fail the way a disk does.
struct WriterFault {
  const char* what;
  // Makes a new writer for each test. The same case runs in two tests, and a stored writer would
  // carry its used-up room from one into the other.
  std::function<DataFileWriter()> make;
  std::string message_start;  // Followed by the target's path.
  std::string message_end;
};

void PrintTo(const WriterFault& f, std::ostream* out) {
  for (const char* p = f.what; *p != '\0'; ++p) *out << (*p == ' ' ? '_' : *p);
}

DataFileWriter DiskFullAfter(std::size_t room) {
  auto left = std::make_shared<std::size_t>(room);
  return DataFileWriter{[left](int fd, const char* data, std::size_t size) -> ssize_t {
                          if (*left == 0) {
                            errno = ENOSPC;
                            return -1;
                          }
                          const std::size_t n = std::min(size, *left);
                          *left -= n;
                          return static_cast<ssize_t>(files::Write(fd, data, n));
                        },
                        [](int fd) { return files::Sync(fd); }};
}

// The parameter comes in through WithParamInterface because the fixture already derives from
// ::testing::Test; TestWithParam would bring in that base a second time.
class data_FileSaveFault : public data_FileOnDisk,
                           public ::testing::WithParamInterface<WriterFault> {};

TEST_P(data_FileSaveFault, OldFileStaysAndNoTemporaryFileRemains) {
  const std::string path = PathOf("unit.kvt");
  const std::string old_bytes = FormatDataFile(AllEmpty());
  WriteBytes(path, old_bytes);
  const WriterFault& fault = GetParam();
  // By the time a fault strikes, part or all of the new data may have been written. The old bytes
  // can only survive if that data went somewhere other than the target.
  EXPECT_EQ(ErrorOf([&] { SaveDataFileWith(path, SampleValues(), fault.make()); }),
            fault.message_start + path + fault.message_end);
  EXPECT_EQ(ReadBytes(path), old_bytes);
  EXPECT_EQ(Listing(), std::vector<std::string>{"unit.kvt"});
}

TEST_P(data_FileSaveFault, NewFileIsNotCreated) {
  const std::string path = PathOf("new.kvt");
  const WriterFault& fault = GetParam();
  EXPECT_EQ(ErrorOf([&] { SaveDataFileWith(path, SampleValues(), fault.make()); }),
            fault.message_start + path + fault.message_end);
  // Neither a partial target nor a temporary file may remain, so the folder must be as empty as
  // before.
  EXPECT_TRUE(Listing().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, data_FileSaveFault,
    ::testing::Values(
        WriterFault{"disk full part-way", [] { return DiskFullAfter(100); }, "Disk full: ", ""},
        WriterFault{"disk full at once", [] { return DiskFullAfter(0); }, "Disk full: ", ""},
        WriterFault{"write error",
                    [] {
                      return DataFileWriter{[](int, const char*, std::size_t) -> ssize_t {
                                              errno = EIO;
                                              return -1;
                                            },
                                            [](int fd) { return files::Sync(fd); }};
                    },
                    "Cannot write ", ": Input/output error"},
        WriterFault{"disk takes nothing more",
                    [] {
                      return DataFileWriter{
                          [](int, const char*, std::size_t) -> ssize_t { return 0; },
                          [](int fd) { return files::Sync(fd); }};
                    },
                    "Disk full: ", ""},
        WriterFault{"flush fails",
                    [] {
                      return DataFileWriter{
                          [](int fd, const char* data, std::size_t size) {
                            return static_cast<ssize_t>(files::Write(fd, data, size));
                          },
                          [](int) {
                            errno = EIO;
                            return -1;
                          }};
                    },
                    "Cannot write ", ": Input/output error"},
        WriterFault{"quota exceeded at flush",
                    [] {
                      return DataFileWriter{
                          [](int fd, const char* data, std::size_t size) {
                            return static_cast<ssize_t>(files::Write(fd, data, size));
                          },
                          [](int) {
                            errno = kQuotaExceeded;
                            return -1;
                          }};
                    },
                    "Disk full: ", ""}));

#if !defined(_WIN32)  // symbolic links, which Windows gives only to administrators
// Through a link, the file behind it is replaced as safely as any other.
TEST_F(data_FileOnDisk, SaveThroughALinkReplacesTheFileBehindIt) {
  const std::string file = PathOf("real.kvt");
  const std::string link = PathOf("link.kvt");
  WriteBytes(file, "old\r\n");
  fs::create_symlink(file, link);
  EXPECT_EQ(ErrorOf([&] { SaveDataFileWith(link, SampleValues(), DiskFullAfter(10)); }),
            "Disk full: " + link);
  EXPECT_EQ(ReadBytes(file), "old\r\n");
  SaveDataFile(link, SampleValues());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadBytes(file), FormatDataFile(SampleValues()));
  EXPECT_EQ(Listing(), (std::vector<std::string>{"link.kvt", "real.kvt"}));
}
#endif

TEST_F(data_FileOnDisk, SaveGoesOnAfterPartialAndInterruptedWrites) {
  const std::string path = PathOf("unit.kvt");
  WriteBytes(path, "old\r\n");
  int calls = 0;
  DataFileWriter writer{
      [&calls](int fd, const char* data, std::size_t size) -> ssize_t {
        if (++calls % 3 == 0) {
          errno = EINTR;
          return -1;
        }
        return static_cast<ssize_t>(files::Write(fd, data, std::min<std::size_t>(size, 7)));
      },
      [](int fd) { return files::Sync(fd); }};
  SaveDataFileWith(path, SampleValues(), writer);
  EXPECT_EQ(ReadBytes(path), FormatDataFile(SampleValues()));
  EXPECT_GT(calls, 3);
}

TEST_F(data_FileOnDisk, SaveIntoAMissingFolderFails) {
  const std::string path = PathOf("missing/unit.kvt");
  // The missing folder must be reported, not created, as the empty listing confirms.
  EXPECT_EQ(ErrorOf([&] { SaveDataFile(path, SampleValues()); }), "Path not found: " + path);
  EXPECT_TRUE(Listing().empty());
}

TEST_F(data_FileOnDisk, SaveOverAFolderFails) {
  const std::string path = PathOf("folder.kvt");
  fs::create_directory(path);
  EXPECT_EQ(ErrorOf([&] { SaveDataFile(path, SampleValues()); }), "Is a folder: " + path);
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_EQ(Listing(), std::vector<std::string>{"folder.kvt"});
}

// A read-only file in a folder where anyone may create files: replacing it
// by a rename would be possible, but the technician protected the file.
TEST_F(data_FileOnDisk, SaveOverAReadOnlyFileIsDeniedAndLeavesItAsItWas) {
  const std::string path = PathOf("locked.kvt");
  const std::string old_bytes = "+4917012345\r\n";
  WriteBytes(path, old_bytes);
  fs::permissions(path, static_cast<fs::perms>(0444));
  fs::permissions(dir_, fs::perms::all);
  const Unprivileged run = RunUnprivileged([&] { SaveDataFile(path, SampleValues()); });
  if (run.skipped) GTEST_SKIP() << run.message;
  EXPECT_EQ(run.message, "Access denied: " + path);
  EXPECT_EQ(ReadBytes(path), old_bytes);
  EXPECT_EQ(fs::status(path).permissions(), static_cast<fs::perms>(0444));
  EXPECT_EQ(Listing(), std::vector<std::string>{"locked.kvt"});
}

#if !defined(_WIN32)  // a read-only folder is a POSIX mode (Windows keeps the attribute for folders
                      // but lets files in)
// A folder that takes no new file: a new file cannot be made and the
// message says why; a file there that may be written is written over in
// place (no temporary file could be made beside it).
TEST_F(data_FileOnDisk, SaveIntoAReadOnlyFolderWritesAWritableFileInPlace) {
  const std::string made = PathOf("new.kvt");
  const std::string kept = PathOf("kept.kvt");
  WriteBytes(kept, std::string(5000, 'x'));  // longer than the new contents
  fs::permissions(kept, static_cast<fs::perms>(0666));
  fs::permissions(dir_, static_cast<fs::perms>(0555));
  const Unprivileged run_new = RunUnprivileged([&] { SaveDataFile(made, SampleValues()); });
  if (run_new.skipped) GTEST_SKIP() << run_new.message;
  EXPECT_EQ(run_new.message,
            "Access denied: " + made + " (the folder " + dir_.string() + " takes no new file)");
  const Unprivileged run_kept = RunUnprivileged([&] { SaveDataFile(kept, SampleValues()); });
  EXPECT_EQ(run_kept.message, "(no error)");
  EXPECT_EQ(ReadBytes(kept), FormatDataFile(SampleValues()));
  EXPECT_EQ(Listing(), std::vector<std::string>{"kept.kvt"});
}

// A colleague's group-writable file: the saver cannot give a new file the
// colleague's owner, so the file is written over in place and stays his.
TEST_F(data_FileOnDisk, AColleaguesGroupWritableFileKeepsItsOwnerAndGroup) {
  VARDOLIN_RUN_AS_ROOT("a file of another owner, saved by user nobody");
  const std::string path = PathOf("shared.kvt");
  WriteBytes(path, "+1\r\n");
  // Owner root, group nogroup (nobody's own group), writable by the group.
  ASSERT_EQ(::chown(path.c_str(), 0, 65534), 0) << std::strerror(errno);
  fs::permissions(path, static_cast<fs::perms>(0664));
  fs::permissions(dir_, static_cast<fs::perms>(0777));
  const Unprivileged run = RunUnprivileged([&] { SaveDataFile(path, SampleValues()); });
  if (run.skipped) GTEST_SKIP() << run.message;
  EXPECT_EQ(run.message, "(no error)");
  EXPECT_EQ(ReadBytes(path), FormatDataFile(SampleValues()));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 0u);
  EXPECT_EQ(info.st_gid, 65534u);
  EXPECT_EQ(info.st_mode & 07777, 0664u);
  EXPECT_EQ(Listing(), std::vector<std::string>{"shared.kvt"});
}

// Written over in place, a disk that fills part-way leaves a damaged file:
// the message says so.
TEST_F(data_FileOnDisk, AFailedSaveInPlaceSaysTheFileMayBeIncomplete) {
  const std::string path = PathOf("kept.kvt");
  WriteBytes(path, "+1\r\n");
  fs::permissions(path, static_cast<fs::perms>(0666));
  fs::permissions(dir_, static_cast<fs::perms>(0555));
  const Unprivileged run =
      RunUnprivileged([&] { SaveDataFileWith(path, SampleValues(), DiskFullAfter(10)); });
  if (run.skipped) GTEST_SKIP() << run.message;
  EXPECT_EQ(run.message, "Disk full: " + path +
                             " The file was being written over in place and may now be "
                             "incomplete: save it again.");
}
#endif

// A file without any write permission is not replaced, also not by root,
// who could write it: the technician protected it.
TEST_F(data_FileOnDisk, AWriteProtectedFileIsRefusedAlsoForRoot) {
  const std::string path = PathOf("locked.kvt");
  WriteBytes(path, "+1\r\n");
  fs::permissions(path, static_cast<fs::perms>(0444));
  EXPECT_EQ(ErrorOf([&] { SaveDataFile(path, SampleValues()); }), "Access denied: " + path);
  EXPECT_EQ(ReadBytes(path), "+1\r\n");
  EXPECT_EQ(Listing(), std::vector<std::string>{"locked.kvt"});
}

#if !defined(_WIN32)  // named pipes and device nodes in the file system
// Only regular files are data files: a device or a named pipe chosen in a
// dialog is refused at once, never opened for writing or waited on. Uses a
// private copy of the "full" device (1, 7) and a pipe nobody writes to.
TEST_F(data_FileOnDisk, DevicesAndPipesAreRefusedWithoutWaiting) {
  const std::string pipe = PathOf("pipe.kvt");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0) << std::strerror(errno);
  EXPECT_EQ(ErrorOf([&] { LoadDataFile(pipe); }), "Not a regular file: " + pipe);
  EXPECT_EQ(ErrorOf([&] { SaveDataFile(pipe, SampleValues()); }), "Not a regular file: " + pipe);
  EXPECT_TRUE(fs::is_fifo(pipe));

  const std::string device = PathOf("full");
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
    VARDOLIN_RUN_AS_ROOT("it makes a device node of its own");
    GTEST_SKIP() << "cannot create a device node here, even as root: " << std::strerror(errno);
  }
  EXPECT_EQ(ErrorOf([&] { SaveDataFile(device, SampleValues()); }),
            "Not a regular file: " + device);
  EXPECT_EQ(ErrorOf([&] { LoadDataFile(device); }), "Not a regular file: " + device);
  EXPECT_TRUE(fs::is_character_file(device));
  EXPECT_EQ(Listing(), (std::vector<std::string>{"full", "pipe.kvt"}));
}
#endif

// A line of any length is read without keeping all of it.
TEST_F(data_FileOnDisk, AnEndlessLineKeepsAMegabyteOfItsValue) {
  const std::string path = PathOf("huge.kvt");
  // 3 << 20 is 3145728 bytes in one line, of which the first 1048576 (1 << 20) are kept. The rest
  // of the line is skipped rather than taken as further lines, so the next value is still "+49".
  WriteBytes(path, std::string(3 << 20, '7') + "\r\n+49\r\n");
  const std::optional<DataFileValues> values = LoadDataFile(path);
  ASSERT_TRUE(values);
  EXPECT_EQ((*values)[0].size(), std::size_t{1} << 20);
  EXPECT_EQ((*values)[1], "+49");
}

TEST_F(data_FileOnDisk, LoadOfAMissingFileReportsNotFound) {
  const std::string path = PathOf("missing.kvt");
  EXPECT_EQ(ErrorOf([&] { LoadDataFile(path); }), "File not found: " + path);
}

TEST_F(data_FileOnDisk, LoadOfAFolderFails) {
  EXPECT_EQ(ErrorOf([&] { LoadDataFile(dir_.string()); }), "Is a folder: " + dir_.string());
}

#if !defined(_WIN32)  // a file nobody may read is a POSIX mode
TEST_F(data_FileOnDisk, LoadOfAnUnreadableFileIsDenied) {
  const std::string path = PathOf("secret.kvt");
  WriteBytes(path, FormatDataFile(SampleValues()));
  fs::permissions(path, fs::perms::none);
  fs::permissions(dir_, fs::perms::all);
  const Unprivileged run = RunUnprivileged([&] { LoadDataFile(path); });
  if (run.skipped) GTEST_SKIP() << run.message;
  EXPECT_EQ(run.message, "Access denied: " + path);
}
#endif

TEST_F(data_FileOnDisk, LoadOfAnEmptyFileChangesNothing) {
  const std::string path = PathOf("empty.kvt");
  WriteBytes(path, "");
  EXPECT_EQ(LoadDataFile(path), std::nullopt);
  // Byte 26 at the start hides the line "1" behind it, so this file counts as empty although it
  // has 5 bytes.
  WriteBytes(path, "\x1a\r\n1\r\n");
  EXPECT_EQ(LoadDataFile(path), std::nullopt);
}

// Lines longer than one read from the disk, with the line end and byte 26
// falling on the boundary between two reads.
TEST_F(data_FileOnDisk, LoadReadsLinesAcrossReadBoundaries) {
  const std::string path = PathOf("long.kvt");
  const std::string first(65535, '1');   // Its CR is the last byte of a 64 KiB read.
  const std::string second(65535, '2');  // Byte 26 after it starts the third read.
  // The first line fills bytes 0 to 65534, its CR is byte 65535 and its LF byte 65536, the first
  // of the second read. The second line then fills bytes 65537 to 131071, which puts byte 26 at
  // 131072, exactly 2 * 65536. Changing either length moves these bytes off the boundaries.
  WriteBytes(path, first + "\r\n" + second +
                       "\x1a"
                       "skipped\r\n3\n");
  DataFileValues expected;
  expected[0] = first;
  expected[1] = second;
  expected[2] = "3";
  EXPECT_EQ(LoadDataFile(path), expected);
}

TEST_F(data_FileOnDisk, LoadOfTenLinesEmptiesTheOtherNineteen) {
  const std::string path = PathOf("ten.kvt");
  std::string bytes;
  DataFileValues expected;
  // Only indexes 0 to 9 are filled. The other nineteen stay empty in the expected values, so a
  // short file must still give a full set and not nullopt.
  for (int i = 0; i < 10; ++i) {
    expected[i] = "+49" + std::to_string(i);
    bytes += expected[i] + "\r\n";
  }
  WriteBytes(path, bytes);
  EXPECT_EQ(LoadDataFile(path), expected);
}

}  // namespace
}  // namespace vardolin
