#pragma once
// What kind of answer a completed line is: a pure function of the line and
// of the link's flags, with the recognisers as one ordered table.
//
// Recognising a line and acting on it are two steps: ClassifyLine() names
// the kind, the dispatcher switches over it and calls the one operation that
// owns that kind. A line is taken as an answer only while the exchange that
// produces it runs:
//
// - Inside an SMS listing the framing comes first. A header that gives the
//   text's length (after "AT+CSDH=1") is followed by exactly that many bytes
//   of text, whatever they hold, which the line receiver takes as they are:
//   no text can look like a header or a final result. A header without it
//   is followed by one line of text, whatever it holds. After the text, up
//   to the next "+CMGL:" header or the final "OK", only empty lines and
//   what the unit sends of its own accord ("RING", "+CSQ", ...) may come;
//   any other line is a text of more lines than one, which makes a listing
//   without lengths unusable (the SIM sequences check the headers' order
//   too).
// - "+CPBR" counts only while a phonebook read runs, from its command to its
//   own final result (another command's "OK" may free the link meanwhile).
// - "+CMGL" counts only while a listing runs; "+CMGW" only while an SMS
//   write waits for it.
// - Signal, registration, operator and SMS-centre answers count anywhere
//   outside a listed text: the unit may send "+CSQ" lines of its own accord.
// - A final error result ("ERROR", "+CME ERROR: <n>", "+CMS ERROR: <n>") is
//   its own kind; the dispatcher decides what it ends.

#include <span>
#include <string_view>

#include "link/link_state.h"

namespace vardolin {

enum class AnswerKind {
  kOk,              // "OK": the "OK" frame
  kFinalError,      // "ERROR", "+CME ERROR: <n>", "+CMS ERROR: <n>"
  kCentreNumber,    // +CSCA: "<number>",<type>
  kStoredIndex,     // +CMGW: <index>
  kRegistration,    // +CREG: 0,1 or +CREG: 0,5
  kSignalQuality,   // +CSQ: <rssi>,<ber>
  kOperator,        // +COPS: <mode>,<format>,"<operator>"
  kSmsHeader,       // +CMGL: <index>,"<status>","<address>",...
  kPhonebookEntry,  // +CPBR: <index>,"<number>",<type>,"<name>"
  kSmsText,         // the line after a "+CMGL" header
  kSmsTextMore,     // a further line of a listed message's text
  kOutOfPlace,      // looks like an answer that cannot come now: not taken
  kNone,            // taken by no recogniser
};

std::string_view KindName(AnswerKind kind);

// How a recogniser compares its text with the line.
enum class Match {
  kEquals,      // the whole line, byte for byte, case-sensitive
  kContains,    // anywhere in the line, case-sensitive
  kStartsWith,  // at the start of the line
};

// One row of the recogniser table: the kind, how the line must hold the
// text, and the state in which such an answer can arrive (nullptr: any).
struct Recogniser {
  AnswerKind kind;
  Match match;
  std::string_view text;
  bool (*may_arrive)(const LinkState& state);
};

// The recognisers in their fixed order; the first that matches decides.
// Order matters: a line holding two markers goes to the earlier row.
std::span<const Recogniser> Recognisers();

// The kind of answer `line` is, given the link's flags.
AnswerKind ClassifyLine(std::string_view line, const LinkState& state);

// What a unit sends of its own accord, whatever it was asked: a call or a
// message coming in, its signal, registration in the unsolicited form.
bool IsUnsolicitedLine(std::string_view line);

}  // namespace vardolin
