/*
 * Models the SIM card of a simulated unit in memory and converts it to and from a line-based text
 * file. Loading reads the whole file, ParseSimFile cuts it into lines, and a LineParser made for
 * each line decodes the quoted values and reports problems as a SimFileError with origin and line
 * number. Saving runs the other way: FormatSimFile renders the card through Quote, and SaveSimFile
 * writes the text beside the target before renaming it. Quote and LineParser::QuotedList must
 * agree on the escapes, or a saved card would not load back as it was.
 */
#include "unitsim/sim_card.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

namespace vardolin::unitsim {

namespace {

// The position of a word is the numeric value of its MessageStatus, and the code casts between the
// two. Reordering one side alone would give messages the wrong status.
constexpr std::string_view kStatusWords[] = {"REC UNREAD", "REC READ", "STO UNSENT", "STO SENT"};

// Lengths are compared first, so one counter can index both views and a mere prefix such as "REC"
// does not match "REC READ".
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // toupper is defined only for EOF and the values of unsigned char, so a byte above 127 held in
    // a signed char has to be converted first.
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Narrows the view without copying, so the result is valid only as long as the text behind it.
// Dropping '\r' lets a file with CRLF line ends parse like one with plain '\n'.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

// A quoted text of the SIM file, with its escapes.
std::string Quote(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (char ch : text) {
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
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Control bytes, 127 and everything above become two hexadecimal digits, which keeps the
        // file plain ASCII and each entry on one line. Byte 233 is written \xE9: 233 >> 4 is 14,
        // or 'E', and 233 & 15 is 9.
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

// QuotedList tests for the -1 before it combines two digits.
int HexValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// Carries the position of one line for its error messages. It keeps only a view of the origin, so
// the string behind that must outlive the parser.
class LineParser {
 public:
  LineParser(std::string_view origin, int line_number)
      : origin_(origin), line_number_(line_number) {}

  // Callers depend on this never returning: after a failed check they would otherwise go on to
  // read past the value or run into the next switch case.
  [[noreturn]] void Fail(const std::string& reason) const {
    throw SimFileError(std::string(origin_) + ":" + std::to_string(line_number_) + ": " + reason);
  }

  // "a","b",... with blanks allowed around the commas.
  std::vector<std::string> QuotedList(std::string_view value) const {
    // One index walks the value from left to right and must stand on an opening quote at the top
    // of each round. An empty value and a trailing comma both arrive there with nothing left and
    // are refused, so a returned list has at least one item.
    std::vector<std::string> items;
    std::size_t i = 0;
    auto skip_blanks = [&] {
      while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
    };
    skip_blanks();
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
            // The length test comes first so that both digits exist when they are read. With 10
            // characters and i at 8, 8 + 2 is not above 10, and the digits sit at 8 and 9.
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

  // The whole key must be a decimal number: from_chars skips no blanks and stops at the first
  // other character, so "7x" leaves end short of the key's end. An empty key or one too large for
  // int sets ec. "-3" does parse and is then refused by the range check.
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

int SimCard::UsedPhonebookLocations() const {
  int used = 0;
  for (const auto& entry : phonebook) used += entry.has_value();
  return used;
}

int SimCard::UsedMessageSlots() const {
  int used = 0;
  for (const auto& message : messages) used += message.has_value();
  return used;
}

std::string_view StatusText(MessageStatus status) {
  return kStatusWords[static_cast<int>(status)];
}

std::optional<MessageStatus> StatusFromText(std::string_view text) {
  for (int i = 0; i < 4; ++i) {
    if (EqualsNoCase(text, kStatusWords[i])) return static_cast<MessageStatus>(i);
  }
  return std::nullopt;
}

// An empty text and a lone '+' both pass, so a caller that needs a number must test for that
// itself. A '+' anywhere but in front is a bad character.
NumberProblem CheckNumber(std::string_view number, std::size_t max_digits) {
  std::string_view digits = number;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  for (char ch : digits) {
    const bool allowed = (ch >= '0' && ch <= '9') || ch == '*' || ch == '#' || ch == 'p' ||
                         ch == 'P' || ch == 'w' || ch == 'W';
    if (!allowed) return NumberProblem::kBadCharacter;
  }
  // Length is judged after the characters, so a number with both problems is reported as
  // kBadCharacter. "+420601234567" counts as 12 here because the '+' is already gone.
  if (digits.size() > max_digits) return NumberProblem::kTooLong;
  return NumberProblem::kNone;
}

int NumberType(std::string_view number) {
  return !number.empty() && number.front() == '+' ? 145 : 129;
}

SimCard DemoSimCard() {
  SimCard card;
  card.centre = "+420600000100";
  // Takes the location as a user counts it, from 1, and shifts it to the array position.
  auto put = [&](int index, const char* number, const char* name) {
    card.phonebook[index - 1] = PhonebookEntry{number, name};
  };
  put(1, "+420601234567", "MASTER1");
  put(2, "112", "MASTER2");
  put(3, "+420602345678", "MASTER3");
  put(4, "+420603456789", "TEST1");
  put(5, "+420604567890", "TEST2");
  put(6, "*101#", "CRED");
  put(7, "1", "IO");
  card.messages[0] = Message{"+420601234567", " Credit check", MessageStatus::kStoredUnsent, ""};
  card.messages[1] = Message{"+420602345678", " Lift1 stopped", MessageStatus::kStoredUnsent, ""};
  // Position 3 is message index 4, so index 3 stays empty and the demo storage has a gap between
  // used slots.
  card.messages[3] = Message{"+420603456789", " Input1 alarm", MessageStatus::kStoredUnsent, ""};
  return card;
}

std::string FormatSimFile(const SimCard& card) {
  std::string out =
      "# kestrune-sim SIM contents (see kestrune-sim --help for the format)\n"
      "[sim]\n";
  // The centre line is written even when the centre is empty; ParseSimFile takes "" back, since
  // CheckNumber finds no problem in an empty text.
  out += "centre = " + Quote(card.centre) + "\n";
  out += "\n[phonebook]\n";
  for (int i = 0; i < kPhonebookSize; ++i) {
    if (const auto& entry = card.phonebook[i]) {
      out += std::to_string(i + 1) + " = " + Quote(entry->number) + "," + Quote(entry->name) + "\n";
    }
  }
  out += "\n[messages]\n";
  for (int i = 0; i < kMessageSlots; ++i) {
    if (const auto& message = card.messages[i]) {
      out += std::to_string(i + 1) + " = " + Quote(message->address) + "," + Quote(message->text);
      // Values are told apart by position alone, so a time stamp forces the status out in front of
      // it. A stored unsent message without one needs neither, because that is what the parser
      // assumes.
      if (message->status != MessageStatus::kStoredUnsent || !message->timestamp.empty()) {
        out += "," + Quote(StatusText(message->status));
      }
      if (!message->timestamp.empty()) out += "," + Quote(message->timestamp);
      out += "\n";
    }
  }
  return out;
}

// Stops at the first problem by throwing, so a caller never gets a partly filled card. Sections
// may come in any order and more than once.
SimCard ParseSimFile(std::string_view text, std::string_view origin) {
  enum class Section { kNone, kSim, kPhonebook, kMessages };
  SimCard card;
  Section section = Section::kNone;
  int line_number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    // Without a final '\n', find returns npos and npos + 1 wraps to 0, which would remove nothing
    // and loop forever; the rest of the text is removed instead.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Counted before comments and blank lines are skipped, so error messages give the real line in
    // the file.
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
    // The first '=' ends the key, so one inside a quoted text, as in 1 = "112","a=b", stays part
    // of the value.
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
        if (CheckNumber(values[0], kMaxAddressDigits) != NumberProblem::kNone) {
          parser.Fail("centre number '" + values[0] + "' is not a phone number");
        }
        card.centre = values[0];
        break;
      case Section::kPhonebook: {
        const int index = parser.Index(key, kPhonebookSize);
        if (values.size() != 2) parser.Fail("a phonebook entry is \"number\",\"name\"");
        // The optional doubles as the record of what this file has already set, so a repeated
        // location is an error and not a silent overwrite.
        if (card.phonebook[index - 1]) parser.Fail("location " + std::to_string(index) + " twice");
        switch (CheckNumber(values[0], kMaxNumberDigits)) {
          case NumberProblem::kNone:
            break;
          case NumberProblem::kTooLong:
            parser.Fail("number longer than 20 digits");
          case NumberProblem::kBadCharacter:
            parser.Fail("number '" + values[0] + "' has a character a SIM cannot store");
        }
        // The size is taken after decoding, so an escape such as \x41 counts as one byte.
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
        if (values[1].find_first_of("\x1a\x1b") != std::string::npos) {
          parser.Fail("text holds byte 26 or 27, which end a text at the prompt");
        }
        Message message{values[0], values[1], MessageStatus::kStoredUnsent, ""};
        if (values.size() >= 3) {
          // Letter case is ignored here, so "rec read" is accepted, though saving writes it back
          // in capitals.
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
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Only a missing file gives nullopt; one that exists but cannot be opened throws, so a caller
    // does not mistake it for a first run.
    if (errno == ENOENT) return std::nullopt;
    throw SimFileError(path + ": " + std::strerror(errno));
  }
  std::string content;
  char buffer[4096];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Kept before close, which may change errno.
      const int error = errno;
      ::close(fd);
      throw SimFileError(path + ": " + std::strerror(error));
    }
    if (n == 0) break;
    // read may deliver less than the buffer holds and adds no terminator, so exactly n bytes are
    // taken.
    content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  // The descriptor is closed by now, so a parse error thrown from here leaves no open file behind.
  return ParseSimFile(content, path);
}

void SaveSimFile(const std::string& path, const SimCard& card) {
  const std::string text = FormatSimFile(card);
  // Staying in the target's folder keeps the later rename within one file system, which rename
  // requires.
  const std::string temporary = path + ".tmp." + std::to_string(::getpid());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw SimFileError(temporary + ": " + std::strerror(errno));
  std::size_t done = 0;
  // write may take only part of the text, so each round continues at the first byte not yet
  // written.
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      ::unlink(temporary.c_str());
      throw SimFileError(temporary + ": " + std::strerror(error));
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    throw SimFileError(path + ": " + std::strerror(error));
  }
}

}  // namespace vardolin::unitsim
