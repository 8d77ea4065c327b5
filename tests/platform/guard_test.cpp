// What the standard error box shows: a long value quoted in a message is cut
// to a readable length, the beginning of the message is kept.

#include "platform/guard.h"

#include <gtest/gtest.h>

#include "platform/error.h"

#include <string>
#include <vector>

namespace vardolin {
namespace {

// The limit counts the bytes between the quotes. The three dots come on top of it, and the closing
// quote and the rest of the sentence stay.
TEST(ErrorBox, LongQuotedValuesAreCutAndTheMessageKeepsItsBeginning) {
  const std::string nines(200000, '9');
  // Where a value starts with five other characters, as "/tmp/" and "it's " do, they use up part
  // of the limit, so those rows expect kept_nines.substr(5).
  const std::string kept_nines(kMaxQuotedShown, '9');
  std::string accents;  // 100 two-byte characters
  // The last row cuts accents at kMaxQuotedShown bytes, which ends on a whole character only if
  // that limit is even, and expects dots, which needs a limit below these 200 bytes.
  for (int i = 0; i < 100; ++i) accents += "\xc3\xa9";
  const struct {
    const char* what;
    std::string message;
    std::string shown;
  } cases[] = {
      {"a short value", "'abc' is not a valid integer value",
       "'abc' is not a valid integer value"},
      {"an index of 200 KB", "'" + nines + "' is not a valid integer value",
       "'" + kept_nines + "...' is not a valid integer value"},
      {"apostrophes open nothing",
       "permission denied. Check the device's owner, group and mode with \"ls -l /dev/x\": the "
       "user's group",
       "permission denied. Check the device's owner, group and mode with \"ls -l /dev/x\": the "
       "user's group"},
      {"a long double-quoted value", "Unable to write to \"/tmp/" + nines + "\"",
       "Unable to write to \"/tmp/" + kept_nines.substr(5) + "...\""},
      {"an apostrophe inside a quoted value", "'it's " + nines + "' is not a valid integer value",
       "'it's " + kept_nines.substr(5) + "...' is not a valid integer value"},
      {"two values, each cut", "'" + nines + "' and '" + nines + "'",
       "'" + kept_nines + "...' and '" + kept_nines + "...'"},
      {"a character is not split", "'" + accents + "' is not a valid integer value",
       "'" + accents.substr(0, kMaxQuotedShown) + "...' is not a valid integer value"},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageForBox(c.message), c.shown) << c.what;
}

TEST(ErrorBox, AnyLongMessageIsCutAtItsEnd) {
  // An unclosed quote, and a text full of quotes that never close (read
  // once, not once per quote).
  const std::string unclosed = "Cannot open COM1: '" + std::string(300000, 'x');
  // 300,000 bytes in which every apostrophe follows a space and so could open a value. Searching
  // to the end again for each of them would take time that grows with the square of the length.
  std::string quotes;
  for (int i = 0; i < 100000; ++i) quotes += " 'a";
  for (const std::string& message : {unclosed, quotes}) {
    const std::string shown = MessageForBox(message);
    EXPECT_EQ(shown.size(), kMaxMessageShown + 3);
    EXPECT_EQ(shown.substr(0, kMaxMessageShown), message.substr(0, kMaxMessageShown));
    EXPECT_EQ(shown.substr(kMaxMessageShown), "...");
  }
}

TEST(ErrorBox, ShowsTheCutText) {
  std::vector<std::string> shown;
  // The reporter writes to a local vector, so it is replaced before the test returns, and before
  // the ASSERT below, which can return early.
  SetErrorReporter([&](const std::string& m) { shown.push_back(m); });
  EXPECT_FALSE(Guarded([] { throw Error("'" + std::string(5000, '1') + "' is not a valid integer value"); }));
  SetErrorReporter({});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "'" + std::string(kMaxQuotedShown, '1') + "...' is not a valid integer value");
}

}  // namespace
}  // namespace vardolin
