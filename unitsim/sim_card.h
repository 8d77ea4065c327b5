#pragma once
// What the simulated unit keeps on its SIM card: the phonebook "SM", the
// message storage "SM" and the SMS service centre, plus the small text file
// in which kestrune-sim keeps them between runs.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace vardolin::unitsim {

inline constexpr int kPhonebookSize = 100;           // locations 1 to 100
inline constexpr int kMessageSlots = 30;             // message indices 1 to 30
inline constexpr std::size_t kMaxNumberDigits = 20;  // a leading '+' does not count
inline constexpr std::size_t kMaxNameLength = 14;
inline constexpr std::size_t kMaxAddressDigits = 20;
inline constexpr std::size_t kMaxMessageLength = 160;  // one text-mode SMS

struct PhonebookEntry {
  std::string number;
  std::string name;
  bool operator==(const PhonebookEntry&) const = default;
};

enum class MessageStatus { kReceivedUnread, kReceivedRead, kStoredUnsent, kStoredSent };

struct Message {
  std::string address;
  std::string text;
  MessageStatus status = MessageStatus::kStoredUnsent;
  std::string timestamp;  // service-centre time stamp of a received message, may be empty
  bool operator==(const Message&) const = default;
};

struct SimCard {
  std::array<std::optional<PhonebookEntry>, kPhonebookSize> phonebook;  // [0] is location 1
  std::array<std::optional<Message>, kMessageSlots> messages;           // [0] is index 1
  std::string centre;                                                   // SMS service centre
  bool operator==(const SimCard&) const = default;

  int UsedPhonebookLocations() const;
  int UsedMessageSlots() const;
};

// The status words of text mode, e.g. "STO UNSENT".
std::string_view StatusText(MessageStatus status);
// Case-insensitive; nullopt for anything else.
std::optional<MessageStatus> StatusFromText(std::string_view text);

// What is wrong with a phonebook number or an SMS address, if anything.
enum class NumberProblem { kNone, kTooLong, kBadCharacter };
// Digits, '*', '#', the pause characters 'p'/'w' (either case) and a '+' in
// front only; at most `max_digits` characters behind the '+'.
NumberProblem CheckNumber(std::string_view number, std::size_t max_digits);

// 145 (international) for a number that starts with '+', else 129.
int NumberType(std::string_view number);

// A few MASTER/TEST entries, the credit code, the unit's "IO" entry, three
// messages among indices 1 to 6 and a service centre.
SimCard DemoSimCard();

// The SIM file could not be read: "<file>:<line>: <reason>".
class SimFileError : public Error {
 public:
  using Error::Error;
};

// The SIM file format (see unitsim/README.md):
//
//   # kestrune-sim SIM contents
//   [sim]
//   centre = "+420600000100"
//   [phonebook]
//   3 = "112","MASTER2"
//   [messages]
//   1 = "+420601111111"," Credit check"
//   7 = "+420602222222","Hello","REC READ","24/05/01,10:15:00+08"
//
// Blank lines and lines starting with '#' or ';' are comments. Inside double
// quotes, \" \\ \r \n \t and \xHH stand for the byte they name.
std::string FormatSimFile(const SimCard& card);
// Throws SimFileError; `origin` names the file in the message.
SimCard ParseSimFile(std::string_view text, std::string_view origin = "SIM file");

// nullopt when the file does not exist; throws SimFileError when it cannot be
// read or parsed.
std::optional<SimCard> LoadSimFile(const std::string& path);
// Writes a temporary file beside `path` and renames it over `path`, so a
// reader never sees half a file. Throws SimFileError.
void SaveSimFile(const std::string& path, const SimCard& card);

}  // namespace vardolin::unitsim
