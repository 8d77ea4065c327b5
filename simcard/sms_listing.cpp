// The SMS listing: "AT+CSDH=1" and "AT+CMGL=ALL", and the answer operations
// that read the list into the memo and the slots.
//
// A listed message is a header and its text. The text is the sender's, so
// it may hold anything, a line that looks like a header or a final result
// among it; and the sender chooses what it looks like. The listing is
// therefore framed by what the unit says of each text, never by what a line
// looks like: "AT+CSDH=1" in front of it makes each header give the text's
// length, and exactly that many bytes are the text (the line receiver takes
// them as they are). A unit that does not give the length is read strictly:
// one line of text a message, the headers' indices ascending, nothing but
// empty lines and the unit's own unsolicited lines between a text and the
// next header. A listing with anything else is not used at all: nothing is
// filled from it, and the technician is told which message looked wrong.
// What a usable listing holds goes to the memo and the slots once its final
// "OK" has come.

#include <string>

#include "link/line_cuts.h"
#include "platform/error.h"
#include "platform/translate.h"
#include "platform/str_to_int.h"
#include "simcard/sim_operations.h"

namespace vardolin {

namespace {

bool IsSlot(int n) { return n >= 1 && n <= kSlotCount; }

// A counted text longer than this is no text a unit lists (160 characters,
// four hex digits each in the widest character set, and room to spare).
constexpr std::size_t kMaxCountedText = 1024;

// The memo turns every lone CR or LF into a CR LF pair when it is written.
std::string NormaliseLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

bool IsDecimal(std::string_view text) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The comma-separated fields of a header, a comma inside double quotes
// being part of its field (the time stamp "24/05/01,10:15:00+08").
std::vector<std::string_view> HeaderFields(std::string_view fields) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i] == '"') quoted = !quoted;
    if (fields[i] == ',' && !quoted) {
      out.push_back(fields.substr(start, i - start));
      start = i + 1;
    }
  }
  out.push_back(fields.substr(start));
  return out;
}

// <length>, the last field of a header shown with "AT+CSDH=1":
// <index>,<stat>,<oa/da>,[<alpha>],[<scts>],<tooa/toda>,<length>; and
// where the two fields it adds begin.
struct TextLength {
  std::size_t length;
  std::size_t fields_end;  // the comma in front of <tooa/toda>
};
std::optional<TextLength> TextLengthOf(std::string_view fields) {
  const std::vector<std::string_view> parts = HeaderFields(fields);
  if (parts.size() < 6) return std::nullopt;
  const std::string_view type = parts[parts.size() - 2];
  const std::string length = Trim(parts.back());
  if (!IsDecimal(Trim(type)) || !IsDecimal(length)) return std::nullopt;
  return TextLength{static_cast<std::size_t>(std::stoul(length)),
                    static_cast<std::size_t>(type.data() - fields.data()) - 1};
}

// The first line of a text: what a slot's one-line edit takes.
std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find_first_of("\r\n"));
}

}  // namespace

void SimOperations::SendListSms(bool closing_list, bool fills_slots) {
  state_.SmsListAfter = closing_list
                            ? sender_.Send(Command::kListAfterWrite, kShowTextParameters)
                            : sender_.SendDirect(kShowTextParameters);
  state_.SmsListPending = true;
  listing_fills_slots_ = fills_slots;
  if (run_ && run_->reading_back) run_->current = state_.SmsListAfter;
}

void SimOperations::SmsListStep() {
  state_.SmsListPending = false;
  state_.SmsListAfter = 0;
  const std::uint64_t id = sender_.Send(Command::kListAfterParameters, kListSms);
  if (run_ && run_->reading_back) {
    run_->read_back = {{}, id != 0 ? StepState::kAwaiting : StepState::kNotReached, {}, id};
    run_->current = id;
  }
  // Its headers and texts count from now until its final "OK".
  state_.SmsListing = true;
  state_.SmsTextExpected = false;
  state_.SmsTextContinues = false;
  state_.LastListedIndex.reset();
  listed_.clear();
  listing_problem_.reset();
}

void SimOperations::ListingLooksWrong(const std::string& why) {
  if (!listing_problem_) listing_problem_ = why;
}

// +CMGL: <index>,"<status>","<address>",...[,<type>,<length>]
void SimOperations::TakeSmsHeader() {
  std::string& line = state_.RxLine;
  CutThrough(line, ':');
  std::string fields = line;
  // A bad index fails here, as it always did, once the header is logged;
  // and the listing is not used.
  const std::string index_text = Trim(CopyBefore(line, ','));
  int index = 0;
  try {
    index = StrToInt(index_text);
  } catch (const ConversionError&) {
    ListingLooksWrong(Fill(Translate("Listing", "a message's index \"%1\" is no number"),
                           {index_text.substr(0, 20)}));
    throw;
  }
  if (state_.LastListedIndex && index <= *state_.LastListedIndex) {
    ListingLooksWrong(Fill(Translate("Listing", "message %1 was listed after message %2"),
                           {std::to_string(index), std::to_string(*state_.LastListedIndex)}));
  }
  state_.LastListedIndex = index;
  // A listing still answering when a write or delete sequence started must
  // not move that sequence's step.
  if (!StepIndexOwned()) state_.StepIndex = index;
  CutThrough(line, '"');
  CutThrough(line, ',');
  CutThrough(line, '"');
  const std::string address = CopyBefore(line, '"');
  const std::optional<TextLength> counted = TextLengthOf(fields);
  // The memo shows the header as the unit sends it without "AT+CSDH=1".
  if (counted) fields.resize(counted->fields_end);
  if (listed_.size() < kMaxReadLines) {
    listed_.push_back({index, fields, address, {}});
  } else {
    ListingLooksWrong(Fill(Translate("Listing", "more than %1 messages were listed"),
                           {std::to_string(kMaxReadLines)}));
  }
  state_.SmsTextContinues = false;
  if (!counted) {
    state_.SmsTextExpected = true;
    return;
  }
  const std::size_t length = counted->length;
  if (length > kMaxCountedText) {
    ListingLooksWrong(Fill(Translate("Listing", "message %1 said its text is %2 characters long"),
                           {std::to_string(index), std::to_string(length)}));
    state_.SmsTextExpected = true;
    return;
  }
  if (length == 0) {
    // No text: the line end behind the header's is the text's own.
    state_.SmsTextEnded = true;
    state_.SmsTextContinues = true;
    return;
  }
  state_.SmsTextBytes = length;
  state_.SmsTextSkipLf = true;
  state_.SmsRawText.clear();
}

// The one line of text of a header that did not give its length.
void SimOperations::TakeSmsText() {
  state_.SmsTextExpected = false;
  state_.SmsTextContinues = true;
  if (!listed_.empty()) listed_.back().text = state_.RxLine;
}

void SimOperations::TakeListedText() {
  state_.SmsTextContinues = true;
  if (!listed_.empty()) listed_.back().text = state_.SmsRawText;
}

void SimOperations::TakeSmsTextMore() {
  ListingLooksWrong(
      listed_.empty()
          ? Translate("Listing", "a line before the first message is neither a message nor the "
                                 "end of the list")
          : Fill(Translate("Listing", "a line after message %1 is neither a message nor the end "
                                      "of the list"),
                 {std::to_string(listed_.back().index)}));
}

void SimOperations::ListedTextOverran() {
  if (listed_.empty()) return;
  ListingLooksWrong(Fill(Translate("Listing", "the text of message %1 is longer than the unit said"),
                         {std::to_string(listed_.back().index)}));
}

void SimOperations::SmsListEnded() {
  last_listing_.clear();
  if (listing_problem_) {
    sms_.ListingRefused(
        Fill(Translate("Listing", "The SIM's message list looked wrong (%1): nothing was taken from it."),
             {*listing_problem_}));
  } else {
    std::string memo = sms_.MemoText();
    for (const ListedEntry& entry : listed_) {
      // The header behind its first colon; the text between double quotes,
      // on the same memo line (an empty text adds nothing).
      memo += entry.fields;
      if (!entry.text.empty()) memo += "\"" + entry.text + "\"\r";
      last_listing_[entry.index] = {entry.address, entry.text};
    }
    sms_.SetMemoText(NormaliseLineBreaks(memo));
    if (listing_fills_slots_) {
      for (const ListedEntry& entry : listed_) {
        if (!IsSlot(entry.index)) continue;
        sms_.SetRecipient(entry.index, entry.address);
        if (!entry.text.empty()) sms_.SetText(entry.index, FirstLine(entry.text));
      }
    }
  }
  if (run_ && run_->reading_back &&
      (run_->kind == SequenceKind::kSaveSms || run_->kind == SequenceKind::kDeleteSms)) {
    if (listing_problem_) run_->read_back_problem = *listing_problem_;
    FinishRun();
  }
  listed_.clear();
}

}  // namespace vardolin
