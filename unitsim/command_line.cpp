/*
 * Cuts a command line into the pieces the interpreter acts on, keeping no state between calls. The
 * line is searched for its prefix and stripped of blanks before ParseExtendedCommand takes one
 * command at a time, moving the caller's position along. Stripping must come first, because
 * SplitParams recognises a quoted parameter only when the quote directly follows the comma.
 */
#include "unitsim/command_line.h"

#include <algorithm>
#include <cctype>

#include "unitsim/text.h"

namespace vardolin::unitsim {

namespace {

bool IsNameCharacter(char ch) {
  return std::isalnum(static_cast<unsigned char>(ch)) || ch == '!' || ch == '%' || ch == '-' ||
         ch == '.' || ch == '/' || ch == ':' || ch == '_';
}

// "a,\"b,c\",,d": each parameter up to its comma; a comma inside double
// quotes is text. Whatever stands between a closing quote and the next comma
// is dropped. nullopt when a quote is not closed.
std::optional<std::vector<Param>> SplitParams(std::string_view args) {
  // Empty input still yields one empty parameter, and a trailing comma adds another: "1," gives
  // "1" and "".
  std::vector<Param> params;
  std::size_t i = 0;
  while (true) {
    Param param;
    if (i < args.size() && args[i] == '"') {
      const std::size_t close = args.find('"', i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      param.value = std::string(args.substr(i + 1, close - i - 1));
      param.quoted = true;
      i = std::min(args.find(',', close + 1), args.size());
    } else {
      const std::size_t comma = std::min(args.find(',', i), args.size());
      param.value = std::string(args.substr(i, comma - i));
      i = comma;
    }
    params.push_back(std::move(param));
    if (i >= args.size()) return params;
    ++i;  // the comma
  }
}

}  // namespace

// An index past the end yields a shared empty parameter, so handlers can read optional ones
// without checking the count.
const Param& Command::param(std::size_t i) const {
  static const Param kNone;
  return i < params.size() ? params[i] : kNone;
}

std::size_t FindAtPrefix(std::string_view line) {
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    if (Upper(line[i]) == 'A' && Upper(line[i + 1]) == 'T') return i;
  }
  return std::string_view::npos;
}

// Quotes stay in the output for the later parsing steps; an unclosed quote keeps all blanks after
// it.
std::string WithoutBlanks(std::string_view body) {
  std::string out;
  bool quoted = false;
  for (char ch : body) {
    if (ch == '"') quoted = !quoted;
    if (!quoted && (ch == ' ' || ch == '\t')) continue;
    out += ch;
  }
  return out;
}

bool StartsExtendedCommand(char ch) {
  return ch == '+' || ch == '^' || ch == '$' || ch == '%' || ch == '*';
}

// Expects pos on the prefix character. On success pos rests on the semicolon or the end:
// "+cpbr=1,2;+CSQ" from 0 gives "+CPBR" with "1" and "2", and pos 9.
std::optional<Command> ParseExtendedCommand(std::string_view body, std::size_t& pos) {
  // Prefix character, name, then "=?", "?", "=args" or nothing.
  Command command;
  const std::size_t name_start = pos++;
  while (pos < body.size() && IsNameCharacter(body[pos])) ++pos;
  command.name = UpperCase(body.substr(name_start, pos - name_start));
  std::string_view args;
  // Tested before the plain "=", which would otherwise take "?" as a parameter.
  if (body.substr(pos, 2) == "=?") {
    command.mode = Mode::kTest;
    pos += 2;
  } else if (pos < body.size() && body[pos] == '?') {
    command.mode = Mode::kRead;
    ++pos;
  } else if (pos < body.size() && body[pos] == '=') {
    command.mode = Mode::kSet;
    const std::size_t args_start = ++pos;
    bool quoted = false;
    // A semicolon inside quotes belongs to the parameter and does not end the command.
    while (pos < body.size() && (quoted || body[pos] != ';')) {
      if (body[pos] == '"') quoted = !quoted;
      ++pos;
    }
    args = body.substr(args_start, pos - args_start);
  }
  // Another command may follow only behind a semicolon.
  if (pos < body.size() && body[pos] != ';') return std::nullopt;
  if (command.mode == Mode::kSet) {
    auto params = SplitParams(args);
    if (!params) return std::nullopt;
    command.params = std::move(*params);
  }
  return command;
}

// Without a type the number passes unchanged. Type 145 marks an international number, so "12345"
// becomes "+12345", while 129 leaves it as it is; values outside 128 to 255 give nullopt.
std::optional<std::string> TypedNumber(std::string number, const Param& type) {
  if (type.empty()) return number;
  const auto value = ToInt(type.value);
  if (!value || *value < 128 || *value > 255) return std::nullopt;
  if (*value == 145 && !number.empty() && number.front() != '+') number = '+' + number;
  return number;
}

}  // namespace vardolin::unitsim
