#pragma once
// The syntax of a command line as the simulated module reads it: the "AT"
// prefix, blanks, extended commands ("+CPBW=...", "^SPBD=SM") with their test,
// read and set forms, and their comma-separated parameters. Pure functions;
// what a command does is the interpreter's business (at_module.h).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardolin::unitsim {

enum class Mode {
  kExecute,  // AT+CSQ
  kRead,     // AT+CREG?
  kTest,     // AT+CPBR=?
  kSet,      // AT+CPBR=1,100
};

struct Param {
  std::string value;    // without its double quotes
  bool quoted = false;  // "" is a given, empty text; nothing at all is no parameter
  bool empty() const { return value.empty() && !quoted; }
};

struct Command {
  std::string name;  // upper case: "+CPBR", "^SPBD"
  Mode mode = Mode::kExecute;
  std::vector<Param> params;  // a set command has at least one, maybe empty
  // Parameter i, or an empty one beyond the last.
  const Param& param(std::size_t i) const;
};

// Where the "AT" prefix (either case) starts in a received line; npos when
// the line has none. What stands in front of it is line noise.
std::size_t FindAtPrefix(std::string_view line);

// Blanks and tabs outside double quotes mean nothing on a command line.
std::string WithoutBlanks(std::string_view body);

// Whether body[pos] starts an extended command rather than a basic one.
bool StartsExtendedCommand(char ch);

// The extended command that starts at body[pos] (its prefix character),
// through its parameters; `pos` is left on the ';' that may follow or at the
// end of the body. nullopt for bad syntax: another command behind it without
// a ';', or a double quote that is never closed.
std::optional<Command> ParseExtendedCommand(std::string_view body, std::size_t& pos);

// A number with the <type> parameter that a command gives with it: no type,
// or 128 to 255; 145 marks an international number, which the SIM keeps with
// its '+'. nullopt when the type is given but is no type.
std::optional<std::string> TypedNumber(std::string number, const Param& type);

}  // namespace vardolin::unitsim
