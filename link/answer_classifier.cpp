#include "link/answer_classifier.h"

#include "link/line_cuts.h"

namespace vardolin {

namespace {

bool PhonebookReadRuns(const LinkState& s) { return s.PhonebookReading; }
bool SmsListingRuns(const LinkState& s) { return s.SmsListing; }
bool StoredIndexAwaited(const LinkState& s) { return s.SmsStoreAwaited; }

// The recognisers in their fixed order. "OK" and the registration answers
// must equal the whole line; a final error result starts the line; the
// other markers may stand anywhere in it.
constexpr Recogniser kTable[] = {
    {AnswerKind::kOk, Match::kEquals, "OK", nullptr},
    {AnswerKind::kFinalError, Match::kEquals, "ERROR", nullptr},
    {AnswerKind::kFinalError, Match::kStartsWith, "+CME ERROR:", nullptr},
    {AnswerKind::kFinalError, Match::kStartsWith, "+CMS ERROR:", nullptr},
    {AnswerKind::kCentreNumber, Match::kContains, "+CSCA", nullptr},
    {AnswerKind::kStoredIndex, Match::kContains, "+CMGW", StoredIndexAwaited},
    {AnswerKind::kRegistration, Match::kEquals, "+CREG: 0,1", nullptr},
    {AnswerKind::kRegistration, Match::kEquals, "+CREG: 0,5", nullptr},
    {AnswerKind::kSignalQuality, Match::kContains, "+CSQ", nullptr},
    {AnswerKind::kOperator, Match::kContains, "+COPS", nullptr},
    {AnswerKind::kSmsHeader, Match::kContains, "+CMGL", SmsListingRuns},
    {AnswerKind::kPhonebookEntry, Match::kContains, "+CPBR", PhonebookReadRuns},
};

constexpr std::string_view kListedHeader = "+CMGL:";

bool Matches(Match match, std::string_view line, std::string_view text) {
  switch (match) {
    case Match::kEquals:
      return line == text;
    case Match::kContains:
      return line.find(text) != std::string_view::npos;
    case Match::kStartsWith:
      return line.substr(0, text.size()) == text;
  }
  return false;
}

}  // namespace

bool IsUnsolicitedLine(std::string_view line) {
  constexpr std::string_view kUnasked[] = {"RING", "+CRING:", "+CMTI:", "+CMT:", "+CDS:",
                                            "+CBM:", "+CLIP:", "+CUSD:", "NO CARRIER",
                                            "^SYSSTART", "+CSQ:"};
  for (std::string_view prefix : kUnasked) {
    if (line.substr(0, prefix.size()) == prefix) return true;
  }
  // "+CREG: <stat>" and "+CGREG: <stat>": the unsolicited form, one field.
  for (std::string_view prefix : {std::string_view("+CREG: "), std::string_view("+CGREG: ")}) {
    if (line.substr(0, prefix.size()) == prefix && line.find(',') == std::string_view::npos) {
      return true;
    }
  }
  return false;
}

std::string_view KindName(AnswerKind kind) {
  switch (kind) {
    case AnswerKind::kOk: return "Ok";
    case AnswerKind::kFinalError: return "FinalError";
    case AnswerKind::kCentreNumber: return "CentreNumber";
    case AnswerKind::kStoredIndex: return "StoredIndex";
    case AnswerKind::kRegistration: return "Registration";
    case AnswerKind::kSignalQuality: return "SignalQuality";
    case AnswerKind::kOperator: return "Operator";
    case AnswerKind::kSmsHeader: return "SmsHeader";
    case AnswerKind::kPhonebookEntry: return "PhonebookEntry";
    case AnswerKind::kSmsText: return "SmsText";
    case AnswerKind::kSmsTextMore: return "SmsTextMore";
    case AnswerKind::kOutOfPlace: return "OutOfPlace";
    case AnswerKind::kNone: return "None";
  }
  return "?";
}

std::span<const Recogniser> Recognisers() { return kTable; }

AnswerKind ClassifyLine(std::string_view line, const LinkState& state) {
  if (state.SmsListing) {
    // The framing of a listing decides before any recogniser.
    if (state.SmsTextExpected) return AnswerKind::kSmsText;
    if (state.SmsTextContinues) {
      // Between two messages: the next header, the final result, the empty
      // lines of the framing, or what the unit sends of its own accord.
      // Anything else is more text than one line, which a unit that does
      // not give the text's length leaves undecidable.
      if (line == "OK") return AnswerKind::kOk;
      if (line.substr(0, kListedHeader.size()) == kListedHeader) return AnswerKind::kSmsHeader;
      if (line.empty()) return AnswerKind::kNone;
      if (!IsUnsolicitedLine(line)) return AnswerKind::kSmsTextMore;
    }
  }
  // A row whose answer cannot arrive now does not succeed, and the later
  // rows are tried, as for any row that does not match.
  bool out_of_place = false;
  for (const Recogniser& r : kTable) {
    if (!Matches(r.match, line, r.text)) continue;
    if (r.may_arrive != nullptr && !r.may_arrive(state)) {
      out_of_place = true;
      continue;
    }
    return r.kind;
  }
  return out_of_place ? AnswerKind::kOutOfPlace : AnswerKind::kNone;
}

}  // namespace vardolin
