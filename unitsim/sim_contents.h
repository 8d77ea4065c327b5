#pragma once
// What the simulated unit keeps on its SIM card: the phonebook "SM", the
// message storage "SM" and the SMS service centre, with the rules a SIM
// holds its numbers to. The file in which kestrune-sim keeps them between
// runs is sim_file.h.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vardolin::unitsim {

inline constexpr int kPhonebookSize = 100;           // locations 1 to 100, as after power-on
// A SIM may have more locations (--phonebook-size): at most this many.
inline constexpr int kMaxPhonebookSize = 250;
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
  std::array<std::optional<PhonebookEntry>, kMaxPhonebookSize> phonebook;  // [0] is location 1
  std::array<std::optional<Message>, kMessageSlots> messages;           // [0] is index 1
  std::string centre;                                                   // SMS service centre
  bool operator==(const SimCard&) const = default;

  int UsedPhonebookLocations() const;
  // The highest location that holds an entry; 0 for an empty phonebook.
  int LastPhonebookLocation() const;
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

}  // namespace vardolin::unitsim
