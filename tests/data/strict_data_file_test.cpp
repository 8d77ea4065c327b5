// The strict reading of the data file for the headless program: only what
// the window saves is taken, every other file is named by the line at which
// it goes wrong, and the values the filters would change are found.

#include "data/strict_data_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace vardolin {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

// A folder of the test's own, removed with what it holds.
class Folder {
 public:
  Folder() {
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const fs::path candidate =
          fs::temp_directory_path() / ("vardolin-strict-" + std::to_string(random()));
      std::error_code ec;
      if (fs::create_directory(candidate, ec)) path_ = candidate;
    }
    if (path_.empty()) throw std::runtime_error("no folder for the test");
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string path() const { return path_.string(); }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

DataFileValues Sample() {
  DataFileValues values;
  for (std::size_t i = 0; i < kValueFieldCount; ++i) {
    values[i] = kValueFields[i].filter == FilterKind::kSmsText
                    ? " Lift " + std::to_string(i) + " stuck"
                    : "+42060100" + std::to_string(1000 + i);
  }
  values[3] = "";   // an empty number
  values[27] = "";  // an empty text
  return values;
}

std::string Lines(int count, std::string_view end = "\r\n") {
  std::string text;
  for (int i = 0; i < count; ++i) text += "+42060" + std::to_string(i) + std::string(end);
  return text;
}

TEST(data_StrictFile, WhatTheWindowSavesIsReadWithCrLfOrLfAlone) {
  const DataFileValues values = Sample();
  EXPECT_EQ(ParseStrictDataFile(FormatDataFile(values)), values);
  std::string lf = FormatDataFile(values);
  for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
  EXPECT_EQ(ParseStrictDataFile(lf), values);
  // 29 empty lines, as a window with every edit empty saves them.
  EXPECT_EQ(ParseStrictDataFile(FormatDataFile(DataFileValues{})), DataFileValues{});
}

struct Broken {
  const char* name;
  std::string bytes;
  int line;
  const char* says;
};

TEST(data_StrictFile, AnythingElseIsRefusedNamingTheLine) {
  std::string mixed = Lines(29);
  mixed.erase(mixed.find("\r\n", mixed.find("\r\n") + 2), 1);  // line 2 ends in LF alone
  std::string cr_only = Lines(29, "\r");
  std::string mark = Lines(29);
  mark.insert(mark.find("+420604"), "\x1a");
  std::string lone_cr = Lines(29);
  lone_cr.insert(lone_cr.find("+420606") + 3, "\r");
  std::string long_line = Lines(29);
  long_line.insert(long_line.find("+420602"), std::string(300, '1'));
  const Broken cases[] = {
      {"Empty", "", 1, "the file is empty"},
      {"OneEmptyLine", "\r\n", 2, "the file ends after line 1"},
      {"TwoLines", "112\r\n999\r\n", 3, "the file ends after line 2"},
      {"TwentyEightLines", Lines(28), 29, "the file ends after line 28"},
      {"LastLineWithoutItsEnd", Lines(29).substr(0, Lines(29).size() - 2), 29,
       "line 29 has no line end"},
      {"ThirtyLines", Lines(30), 30, "the file goes on after line 29"},
      {"CarriageReturnsAlone", cr_only, 1, "line 1 ends in a carriage return alone"},
      {"MixedLineEnds", mixed, 2, "line 2 ends in LF alone, the lines before it in CR LF"},
      {"EndOfFileMark", mark, 5, "line 5 holds byte 26"},
      {"LoneCarriageReturn", lone_cr, 7, "line 7 holds a carriage return that ends no line"},
      {"OverlongLine", long_line, 3, "line 3 is 307 bytes long"},
  };
  for (const Broken& c : cases) {
    try {
      ParseStrictDataFile(c.bytes);
      ADD_FAILURE() << c.name << ": taken";
    } catch (const DataFileFormatError& error) {
      EXPECT_EQ(error.line(), c.line) << c.name << ": " << error.what();
      EXPECT_THAT(error.what(), HasSubstr(c.says)) << c.name;
    }
  }
}

TEST(data_StrictFile, RandomBytesAreNeverTakenForValues) {
  std::mt19937 random(26);
  for (int round = 0; round < 200; ++round) {
    std::string bytes(4096, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    EXPECT_THROW(ParseStrictDataFile(bytes), DataFileFormatError) << "round " << round;
  }
}

TEST(data_StrictFile, ReadsOnlyARegularFileOfBoundedSize) {
  Folder dir;
  const std::string good = dir / "unit.kvt";
  { std::ofstream(good, std::ios::binary) << FormatDataFile(Sample()); }
  EXPECT_EQ(ParseStrictDataFile(ReadDataFileBytes(good)), Sample());

  const std::string big = dir / "big.kvt";
  { std::ofstream(big, std::ios::binary) << std::string(kMaxStrictFileBytes + 1, '1'); }
  EXPECT_THAT(
      [&] {
        try {
          ReadDataFileBytes(big);
        } catch (const Error& error) {
          return std::string(error.what());
        }
        return std::string("read");
      }(),
      HasSubstr("is longer than"));
  EXPECT_THROW(ReadDataFileBytes(dir / "missing.kvt"), Error);
  EXPECT_THROW(ReadDataFileBytes(dir.path()), Error);
#if !defined(_WIN32)
  // A named pipe is refused without waiting for a writer.
  const std::string fifo = dir / "pipe.kvt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_THROW(ReadDataFileBytes(fifo), Error);
#endif
}

TEST(data_StrictFile, FindsTheValuesTheFiltersWouldChange) {
  DataFileValues values = Sample();
  values[0] = "+420 601 000 001";   // inner blanks: the filter keeps "+420"
  values[1] = "12345678901234567";  // 17 digits: cut to 13
  values[19] = "Výtah 1 stojí";     // an accented letter ends the text
  values[21] = "Lift 2";            // no leading blank: one is put in front
  values[28] = " *100# ";           // blanks around a number are trimmed
  const std::vector<CleanedValue> changed = ValuesTheFiltersChange(values);
  ASSERT_EQ(changed.size(), 5u);
  EXPECT_EQ(changed[0].line, 1u);
  EXPECT_EQ(changed[0].field, "MASTER1");
  EXPECT_EQ(changed[0].cleaned, "+420");
  EXPECT_EQ(changed[1].cleaned, "1234567890123");
  EXPECT_EQ(changed[2].line, 20u);
  EXPECT_EQ(changed[2].field, "SMSText2");
  EXPECT_EQ(changed[2].given, "Výtah 1 stojí");
  EXPECT_EQ(changed[2].cleaned, " V");
  EXPECT_EQ(changed[3].field, "SMStext3");
  EXPECT_EQ(changed[3].cleaned, " Lift 2");
  EXPECT_EQ(changed[4].field, "Credit");
  EXPECT_EQ(changed[4].cleaned, "*100#");
  // What the window saves passes its filters unchanged.
  EXPECT_TRUE(ValuesTheFiltersChange(Sample()).empty());
}

TEST(data_StrictFile, QuotedValuesShowWhatTheFileHolds) {
  EXPECT_EQ(QuotedValue("+420 601"), "\"+420 601\"");
  EXPECT_EQ(QuotedValue("Výtah"), "\"Výtah\"");         // UTF-8 as it is
  EXPECT_EQ(QuotedValue("V\xfdtah"), "\"V\\xfdtah\"");  // a code-page byte escaped
  EXPECT_EQ(QuotedValue("a\tb\"c"), "\"a\\x09b\\x22c\"");
  EXPECT_EQ(QuotedValue(std::string(70, '1'), 60), "\"" + std::string(60, '1') + "\"...");
}

}  // namespace
}  // namespace vardolin
