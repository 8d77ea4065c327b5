/*
 * Turns a SimCard into the text of the SIM file and back, and moves that text to and from disk.
 * Loading reads the whole file up to a size limit, then ParseSimFile walks it line by line, with a
 * LineParser splitting the quoted values and putting file and line in front of each complaint.
 * Saving formats the whole card first and then swaps the finished file into place.
 * CheckedStatePath stands apart: it vets a path given with an option and returns the one to use.
 * Problems surface as SimFileError, while a missing file loads as nullopt.
 */
#include "unitsim/sim_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <vector>

#include "unitsim/text.h"

namespace vardolin::unitsim {

namespace {

// A quoted text of the SIM file, with its escapes.
std::string Quote(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (char ch : text) {
    // The range test and the table index below need the unsigned value: where char is signed, byte
    // 0xE9 would be negative.
    const auto byte = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\r':
        out += "\\r";
        // A raw line break must never reach the file, because ParseSimFile cuts the text at each
        // '\n' before it looks at quotes.
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Bytes outside printable ASCII become \xHH: for 0xE9 the high half is 14, 'E', and the
        // low half 9, which gives \xE9.
        if (byte < 32 || byte >= 127) {
          out += "\\x";
          out += kHex[byte >> 4];
          out += kHex[byte & 15];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

// Gives -1 for a character that is no hexadecimal digit; QuotedList tests for that before it
// combines two digits.
int HexValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// Reads the parts of one line and remembers where the line came from for error messages. It keeps
// only a view of the origin, so that text must outlive the parser.
class LineParser {
 public:
  LineParser(std::string_view origin, int line_number)
      : origin_(origin), line_number_(line_number) {}

  // Being noreturn, it also ends a switch case in ParseSimFile without a break.
  [[noreturn]] void Fail(const std::string& reason) const {
    throw SimFileError(std::string(origin_) + ":" + std::to_string(line_number_) + ": " + reason);
  }

  // "a","b",... with blanks allowed around the commas.
  std::vector<std::string> QuotedList(std::string_view value) const {
    std::vector<std::string> items;
    std::size_t i = 0;
    auto skip_blanks = [&] {
      while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
    };
    skip_blanks();
    // Each round takes one text, and a comma demands another. An empty value or a trailing comma
    // therefore fails at the opening quote test, and a returned list has at least one item.
    while (true) {
      if (i >= value.size() || value[i] != '"') Fail("expected a text in double quotes");
      ++i;
      std::string item;
      bool closed = false;
      while (i < value.size()) {
        const char ch = value[i++];
        if (ch == '"') {
          closed = true;
          break;
        }
        if (ch != '\\') {
          item += ch;
          continue;
        }
        // A backslash always takes the next character with it, so an escaped quote does not close
        // the text.
        if (i >= value.size()) Fail("backslash at the end of the line");
        const char esc = value[i++];
        switch (esc) {
          case '"':
            item += '"';
            break;
          case '\\':
            item += '\\';
            break;
          case 'r':
            item += '\r';
            break;
          case 'n':
            item += '\n';
            break;
          case 't':
            item += '\t';
            break;
          case 'x': {
            // Here i stands just behind the 'x'. The length is tested first, so that neither digit
            // is read past the end of the value.
            if (i + 2 > value.size() || HexValue(value[i]) < 0 || HexValue(value[i + 1]) < 0) {
              Fail("\\x needs two hexadecimal digits");
            }
            // For \x41 this is 4 * 16 + 1 = 65, the letter 'A'.
            item += static_cast<char>(HexValue(value[i]) * 16 + HexValue(value[i + 1]));
            i += 2;
            break;
          }
          default:
            Fail(std::string("unknown escape \\") + esc);
        }
      }
      if (!closed) Fail("missing closing double quote");
      items.push_back(std::move(item));
      skip_blanks();
      if (i == value.size()) break;
      if (value[i] != ',') Fail("expected a comma between texts");
      ++i;
      skip_blanks();
    }
    return items;
  }

  // Takes a whole decimal number from 1 to `last`. from_chars stops at the first character it
  // cannot use, so "3a" is caught by the end test, and a number too big for int by the error code.
  // The result counts from 1; callers subtract 1 for the array.
  int Index(std::string_view key, int last) const {
    int index = 0;
    const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), index);
    if (ec != std::errc() || end != key.data() + key.size()) {
      Fail("'" + std::string(key) + "' is not an index");
    }
    if (index < 1 || index > last) {
      Fail("index " + std::to_string(index) + " is outside 1 to " + std::to_string(last));
    }
    return index;
  }

 private:
  std::string_view origin_;
  int line_number_;
};

}  // namespace

std::string FormatSimFile(const SimCard& card) {
  std::string out =
      "# kestrune-sim SIM contents (see kestrune-sim --help for the format)\n"
      "[sim]\n";
  out += "centre = " + Quote(card.centre) + "\n";
  out += "\n[phonebook]\n";
  // Goes through the full array, so entries above kPhonebookSize are saved too. Free locations
  // leave no line.
  for (int i = 0; i < kMaxPhonebookSize; ++i) {
    if (const auto& entry = card.phonebook[i]) {
      out += std::to_string(i + 1) + " = " + Quote(entry->number) + "," + Quote(entry->name) + "\n";
    }
  }
  out += "\n[messages]\n";
  for (int i = 0; i < kMessageSlots; ++i) {
    if (const auto& message = card.messages[i]) {
      out += std::to_string(i + 1) + " = " + Quote(message->address) + "," + Quote(message->text);
      // The fields are told apart by position, so a time stamp forces the status out even when it
      // is the default. A stored unsent message without a time stamp has just two texts, and
      // ParseSimFile fills in the same defaults.
      if (message->status != MessageStatus::kStoredUnsent || !message->timestamp.empty()) {
        out += "," + Quote(StatusText(message->status));
      }
      if (!message->timestamp.empty()) out += "," + Quote(message->timestamp);
      out += "\n";
    }
  }
  return out;
}

SimCard ParseSimFile(std::string_view text, std::string_view origin) {
  enum class Section { kNone, kSim, kPhonebook, kMessages };
  SimCard card;
  Section section = Section::kNone;
  int line_number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    // The last line may lack a line break. npos needs its own case, since npos + 1 wraps to 0 and
    // the loop would never end.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Counted before comments and blank lines are skipped, so the number in a message is the real
    // line of the file.
    ++line_number;
    const LineParser parser(origin, line_number);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      if (line == "[sim]") {
        section = Section::kSim;
      } else if (line == "[phonebook]") {
        section = Section::kPhonebook;
      } else if (line == "[messages]") {
        section = Section::kMessages;
      } else {
        parser.Fail("unknown section " + std::string(line));
      }
      continue;
    }
    // Only the first '=' separates key and value; later ones inside the quotes belong to the text.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) parser.Fail("expected 'key = value'");
    const std::string_view key = Trim(line.substr(0, equals));
    const std::vector<std::string> values = parser.QuotedList(Trim(line.substr(equals + 1)));
    switch (section) {
      case Section::kNone:
        parser.Fail("entry before the first [section]");
      case Section::kSim:
        if (key != "centre") parser.Fail("unknown key '" + std::string(key) + "' in [sim]");
        if (values.size() != 1) parser.Fail("centre takes one number");
        // An empty centre passes CheckNumber, so a card without one survives a save and a load:
        // FormatSimFile writes the line in any case.
        if (CheckNumber(values[0], kMaxAddressDigits) != NumberProblem::kNone) {
          parser.Fail("centre number '" + values[0] + "' is not a phone number");
        }
        card.centre = values[0];
        break;
      case Section::kPhonebook: {
        const int index = parser.Index(key, kMaxPhonebookSize);
        if (values.size() != 2) parser.Fail("a phonebook entry is \"number\",\"name\"");
        // A repeated location is an error rather than an overwrite, so no entry is lost silently
        // at the next save.
        if (card.phonebook[index - 1]) parser.Fail("location " + std::to_string(index) + " twice");
        // A location the SIM holds has a number; an empty one is written
        // by leaving the line out.
        if (values[0].empty()) parser.Fail("location " + std::to_string(index) + " has no number");
        switch (CheckNumber(values[0], kMaxNumberDigits)) {
          case NumberProblem::kNone:
            break;
          case NumberProblem::kTooLong:
            parser.Fail("number longer than 20 digits");
          case NumberProblem::kBadCharacter:
            parser.Fail("number '" + values[0] + "' has a character a SIM cannot store");
        }
        if (values[1].size() > kMaxNameLength) parser.Fail("name longer than 14 characters");
        card.phonebook[index - 1] = PhonebookEntry{values[0], values[1]};
        break;
      }
      case Section::kMessages: {
        const int index = parser.Index(key, kMessageSlots);
        if (values.size() < 2 || values.size() > 4) {
          parser.Fail("a message is \"address\",\"text\"[,\"status\"[,\"time stamp\"]]");
        }
        if (card.messages[index - 1]) parser.Fail("message " + std::to_string(index) + " twice");
        if (CheckNumber(values[0], kMaxAddressDigits) != NumberProblem::kNone) {
          parser.Fail("address '" + values[0] + "' is not a phone number");
        }
        if (values[1].size() > kMaxMessageLength) parser.Fail("text longer than 160 characters");
        // The escapes are already decoded here, so \x1A written in the file is caught just like
        // the raw byte.
        if (values[1].find_first_of("\x1a\x1b") != std::string::npos) {
          parser.Fail("text holds byte 26 or 27, which end a text at the prompt");
        }
        Message message{values[0], values[1], MessageStatus::kStoredUnsent, ""};
        if (values.size() >= 3) {
          const auto status = StatusFromText(values[2]);
          if (!status) parser.Fail("unknown message status '" + values[2] + "'");
          message.status = *status;
        }
        if (values.size() == 4) message.timestamp = values[3];
        card.messages[index - 1] = std::move(message);
        break;
      }
    }
  }
  return card;
}

std::optional<SimCard> LoadSimFile(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the type check
  // below then refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw SimFileError(path + ": " + std::strerror(errno));
  }
  struct stat info {};
  // Asks about the open descriptor, not the path, so the file checked is the file read.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    throw SimFileError(path + ": not a regular file");
  }
  std::string content;
  char buffer[4096];
  while (true) {
    // Tested before each read, so the content overshoots the limit by at most one buffer. A file
    // of exactly kMaxSimFileBytes is still accepted.
    if (content.size() > kMaxSimFileBytes) {
      ::close(fd);
      throw SimFileError(path + ": longer than " + std::to_string(kMaxSimFileBytes) +
                         " bytes, no SIM file");
    }
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close may change errno.
      const int error = errno;
      ::close(fd);
      throw SimFileError(path + ": " + std::strerror(error));
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ParseSimFile(content, path);
}

namespace {

// Wording for the messages of CheckedStatePath, which calls it only after ruling out a regular
// file.
std::string KindOf(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return "a folder";
  if (S_ISFIFO(info.st_mode)) return "a FIFO";
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "a device";
  if (S_ISSOCK(info.st_mode)) return "a socket";
  return "a special file";
}

}  // namespace

// Returns the path to use for a state file, or throws. lstat looks at the path itself, so a link
// is seen as a link. A path that does not exist yet comes back unchanged, since a save can create
// it.
std::string CheckedStatePath(std::string_view option, const std::string& path) {
  const std::string named = std::string(option) + " " + path;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return path;
    throw SimFileError(named + ": " + std::strerror(errno));
  }
  if (S_ISREG(info.st_mode)) return path;
  if (!S_ISLNK(info.st_mode)) {
    throw SimFileError(named + " is " + KindOf(info) + ", not a regular file");
  }
  char resolved[PATH_MAX];
  struct stat target {};
  if (!::realpath(path.c_str(), resolved) || ::stat(resolved, &target) != 0) {
    throw SimFileError(named + " is a symbolic link that leads to no file");
  }
  if (!S_ISREG(target.st_mode)) {
    throw SimFileError(named + " is a symbolic link to " + KindOf(target) +
                       ", not to a regular file");
  }
  // Compared with the effective user, under whose rights the process opens and writes files.
  if (target.st_uid != ::geteuid()) {
    throw SimFileError(named + " is a symbolic link to a file of another user (uid " +
                       std::to_string(target.st_uid) + ")");
  }
  // The target is returned instead of the link, because a rename over the link would replace the
  // link and leave the file behind it unchanged.
  return resolved;
}

namespace {

// Takes the error number as an argument, so callers can save it before cleanup calls change errno.
[[noreturn]] void Fail(const std::string& what, int error) {
  throw SimFileError(what + ": " + std::strerror(error));
}

// Writes `text` to a fresh file beside `path` and renames it over `path`.
// mkstemp makes the name unguessable and opens it with O_EXCL, so nothing
// that someone placed in the folder beforehand is followed or overwritten.
void ReplaceFile(const std::string& path, const std::string& text) {
  // The folder is needed for the sync at the end: "sim.txt" gives ".", "/sim.txt" gives "/" and
  // "/a/sim.txt" gives "/a".
  const std::size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  std::string temporary = path + ".tmp-XXXXXX";
  // Replaces the X's in place, so `temporary` holds the real name from here on. The file lies in
  // the same folder because rename cannot cross file systems.
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) Fail(temporary, errno);
  // For failures while the descriptor is open: closes it and removes the temporary file before
  // throwing.
  auto fail = [&](const std::string& what, int error) {
    ::close(fd);
    ::unlink(temporary.c_str());
    Fail(what, error);
  };
  // The file keeps the mode it had; a new one is for its owner only.
  struct stat old {};
  // The rename brings the new file's mode along, so the old one has to be copied before it. The
  // mask keeps the permission bits alone.
  const mode_t mode = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)
                          ? old.st_mode & 0777
                          : 0600;
  if (::fchmod(fd, mode) != 0) fail(temporary, errno);
  std::size_t done = 0;
  while (done < text.size()) {
    // A write may take fewer bytes than asked, so `done` moves on by what was taken and the rest
    // goes in the next round.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(temporary, errno);
    }
    done += static_cast<std::size_t>(n);
  }
  // The contents must be on disk before the rename; otherwise a crash could leave the new name on
  // an incomplete file.
  if (::fsync(fd) != 0) fail(temporary, errno);
  // A late write error can still show up here. The descriptor must not be closed a second time, so
  // this branch only unlinks instead of calling `fail`.
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    Fail(temporary, error);
  }
  // Until this succeeds the old file is untouched, so any failure up to here leaves the previous
  // contents in place.
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    Fail(path, error);
  }
  // The rename itself reaches the disk with the folder.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace

void SaveSimFile(const std::string& path, const SimCard& card) {
  ReplaceFile(path, FormatSimFile(card));
}

}  // namespace vardolin::unitsim
