/*
 * Turns a unit's record into a CSV row, a JSON line or environment variables, and appends rows to
 * a file whose name can carry the date. Append is the way in: it calls Open when no file is open
 * or the date has changed, Open runs Check and writes the CSV header into an empty file, and then
 * the row is written and synced. CSV and JSON share the helpers for times, mode and item texts, so
 * both tell the same story. Check recognizes an earlier report by its first line, which ties it to
 * the column list and to the first JSON field. Failures leave as exceptions through Refuse.
 */
#include "provision/report.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>

#include "platform/error.h"
#include "platform/file_calls.h"
#include "provision/options.h"
#include "simcard/sim_operations.h"

namespace vardolin::provision {

namespace {

// Only `text` is folded to lower case, and only its ASCII letters, so `end` has to be given in
// lower case: "Shift.CSV" matches ".csv", but nothing would match ".CSV".
bool EndsWithNoCase(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  text.remove_prefix(text.size() - end.size());
  for (std::size_t i = 0; i < end.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != end[i]) return false;
  }
  return true;
}

// Empty unless both times are known. 61005 ms become "61.005": the remainder is padded to three
// digits, or 5 ms would read as half a second.
std::string Seconds(const UnitRecord& unit) {
  if (!unit.started || !unit.ended) return {};
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(*unit.ended - *unit.started).count();
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%lld.%03lld", static_cast<long long>(ms / 1000),
                static_cast<long long>(ms % 1000));
  return buffer;
}

std::string TimeOrEmpty(const std::optional<std::chrono::system_clock::time_point>& time) {
  return time ? IsoTime(*time) : std::string();
}

// ---- CSV --------------------------------------------------------------------

std::string CsvCell(std::string_view text) {
  std::string cell;
  // Spreadsheets may take a cell that starts with one of these as a formula; the apostrophe makes
  // it text. It also lands on phone numbers, so "+4930" is stored as "'+4930", and whoever reads
  // the CSV back must expect that.
  if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@' ||
                        text[0] == '\t' || text[0] == '\r')) {
    cell += '\'';
  }
  cell += text;
  // Quotes go on only where a separator, quote or line break needs them, with inner quotes
  // doubled: a"b becomes "a""b".
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  std::string quoted = "\"";
  for (char c : cell) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// ---- JSON -------------------------------------------------------------------

// The length of the UTF-8 sequence at `i`, or 0 when the bytes there are not
// one (a byte of the unit's 8-bit code page).
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto byte = static_cast<unsigned char>(text[i]);
  std::size_t length = 0;
  // C0 and C1 could only start overlong forms, and F5 upwards lies beyond the last code point, so
  // none of them counts as a lead byte. ASCII also yields 0; JsonString deals with it before
  // asking.
  if (byte >= 0xC2 && byte <= 0xDF) {
    length = 2;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    length = 3;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    length = 4;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is no sequence; this also keeps the loop below
  // inside the text.
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    char escape[8];
    switch (byte) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      default:
        break;
    }
    if (byte < 0x20 || byte == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else if (byte < 0x80) {
      out += static_cast<char>(byte);
    } else if (const std::size_t length = Utf8Length(text, i); length > 0) {
      out.append(text.substr(i, length));
      // One less than the length, because the loop's own step adds the last one.
      i += length - 1;
    } else {
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    }
  }
  return out + "\"";
}

// A JSON object on one line, its fields in the order added.
class JsonObject {
 public:
  // `raw` goes in unchecked, so it must already be JSON: a number, true, false, null, or the
  // result of one of the helpers here. Plain text belongs in Text, which quotes it.
  JsonObject& Raw(std::string_view name, std::string_view raw) {
    out_ += out_.empty() ? "{" : ",";
    out_ += JsonString(name);
    out_ += ':';
    out_ += raw;
    return *this;
  }
  JsonObject& Text(std::string_view name, std::string_view value) {
    return Raw(name, JsonString(value));
  }
  // Adds the brace to a copy, so out_ itself stays open.
  std::string Close() const { return out_.empty() ? "{}" : out_ + "}"; }

 private:
  std::string out_;
};

std::string JsonList(const std::vector<std::string>& raw_items) {
  std::string out = "[";
  for (std::size_t i = 0; i < raw_items.size(); ++i) {
    if (i > 0) out += ',';
    out += raw_items[i];
  }
  return out + "]";
}

std::string JsonTexts(const std::vector<std::string>& texts) {
  std::vector<std::string> raw;
  for (const std::string& text : texts) raw.push_back(JsonString(text));
  return JsonList(raw);
}

std::string JsonItems(const std::vector<ItemResult>& items, bool verify_only,
                      bool read_after_stop) {
  std::vector<std::string> raw;
  for (const ItemResult& item : items) {
    raw.push_back(JsonObject()
                      .Text("item", item.item)
                      .Text("result", ResultWord(item.outcome, verify_only))
                      .Text("text", ItemText(item, verify_only, read_after_stop))
                      .Text("expected", item.sent)
                      .Text("found", item.found)
                      .Text("reason", item.reason)
                      .Close());
  }
  return JsonList(raw);
}

std::string JsonPart(const PartRecord& part, bool verify_only) {
  // null says the part was not asked for; a part that was asked for but yielded nothing is an
  // object with empty lists.
  if (!part.asked) return "null";
  return JsonObject()
      .Raw("interrupted", part.interrupted ? "true" : "false")
      .Raw("read_after_stop", part.read_after_stop ? "true" : "false")
      .Raw("problems", JsonTexts(part.problems))
      .Raw("items", JsonItems(part.items, verify_only, part.read_after_stop))
      .Raw("unexpected", JsonItems(part.unexpected, verify_only, false))
      .Close();
}

// The item columns of a part: its results, or empty cells when it was not
// asked for.
void AppendItems(std::vector<std::string>& cells, const PartRecord& part, std::size_t count,
                 bool verify_only) {
  // Adds exactly `count` cells whatever the part holds, so that the columns after it stay under
  // their headings. Items beyond `count` are not written.
  for (std::size_t i = 0; i < count; ++i) {
    if (!part.asked || i >= part.items.size()) {
      cells.emplace_back();
    } else {
      cells.push_back(ItemText(part.items[i], verify_only, part.read_after_stop));
    }
  }
}

// Folds the unexpected items of both parts into one cell, phonebook first, separated by "; ",
// since their number is not known when the columns are laid out.
std::string Unexpected(const UnitRecord& unit, bool verify_only) {
  std::string text;
  for (const PartRecord* part : {&unit.phonebook, &unit.sms}) {
    for (const ItemResult& item : part->unexpected) {
      text += (text.empty() ? "" : "; ") + item.item + " " + ItemText(item, verify_only);
    }
  }
  return text;
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string text;
  for (const std::string& piece : texts) text += (text.empty() ? "" : "; ") + piece;
  return text;
}

// The order here must match the cells in CsvRow one for one: the fixed columns, the phonebook
// entries, the slots, then "unexpected". Any change to a name or its place also changes the
// header, and Check then refuses CSV files begun with the old one.
const std::vector<std::string>& CsvColumns() {
  static const std::vector<std::string> columns = [] {
    std::vector<std::string> head = {
        "unit",      "label",       "port",    "device", "by_id",   "serial_number",
        "simulator", "maker",       "model",   "imei",   "iccid",   "imsi",
        "result",    "reason",      "started", "ended",  "seconds", "mode",
        "data_file", "data_sha256", "version", "cleaned"};
    for (std::string_view name : kEntryNames) head.emplace_back(name);
    for (int slot = 1; slot <= kSlotCount; ++slot) head.push_back("slot " + std::to_string(slot));
    head.emplace_back("unexpected");
    return head;
  }();
  return columns;
}

// Ends in CR LF, and FirstLineOf counts on those two characters when it cuts the header.
std::string CsvLine(const std::vector<std::string>& cells) {
  std::string out;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += ',';
    out += CsvCell(cells[i]);
  }
  return out + "\r\n";
}

// The first line a report of this program starts with, without its line
// end.
std::string FirstLineOf(ReportFormat format) {
  if (format == ReportFormat::kCsv) {
    std::string header = CsvHeader();
    header.resize(header.size() - 2);
    return header;
  }
  // This has to equal the opening bytes of JsonLine, comma included. Moving "program" from first
  // place there would make Check refuse the program's own files.
  return "{\"program\":\"vardolin-provision\",";
}

[[noreturn]] void Refuse(const std::string& path, const std::string& why) {
  throw Error("cannot write the report " + path + ": " + why);
}

std::string ErrnoText(int error) {
  return std::strerror(error);
}

}  // namespace

// A part is named only when it is the sole one: both parts in a writing run give "write", the
// phonebook alone gives "write phonebook".
std::string ModeText(const ReportHeader& header) {
  std::string mode = header.verify_only ? "verify-only" : "write";
  if (header.phonebook && !header.sms) mode += " phonebook";
  if (header.sms && !header.phonebook) mode += " sms";
  return mode;
}

// Goes by the ending alone. For any other ending the ReportFile constructor falls back to CSV.
std::optional<ReportFormat> ReportFormatOf(std::string_view path) {
  if (EndsWithNoCase(path, ".csv")) return ReportFormat::kCsv;
  if (EndsWithNoCase(path, ".jsonl")) return ReportFormat::kJsonLines;
  return std::nullopt;
}

// UTC, with anything finer than a millisecond cut off: 1500 ms after the epoch give
// "1970-01-01T00:00:01.500Z".
std::string IsoTime(std::chrono::system_clock::time_point time) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
  const std::time_t seconds = static_cast<std::time_t>(ms.count() / 1000);
  long long millis = ms.count() % 1000;
  std::tm utc{};
#if defined(_WIN32)
  ::gmtime_s(&utc, &seconds);
#else
  ::gmtime_r(&seconds, &utc);
#endif
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
  return buffer;
}

// Local time, unlike the times inside the rows. The file thus changes at local midnight, and a row
// near it can carry a UTC date that differs from the one in the file's name.
std::string LocalDate(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
#if defined(_WIN32)
  ::localtime_s(&local, &seconds);
#else
  ::localtime_r(&seconds, &local);
#endif
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday);
  return buffer;
}

// Replaces each placeholder and continues behind it in the pattern, so the inserted date is never
// searched. A pattern without one comes back unchanged, which means the same file every day.
std::string ExpandDate(const std::string& pattern, const std::string& date) {
  std::string out;
  for (std::size_t at = 0;;) {
    const std::size_t found = pattern.find(kDatePlaceholder, at);
    if (found == std::string::npos) return out + pattern.substr(at);
    out += pattern.substr(at, found - at) + date;
    at = found + kDatePlaceholder.size();
  }
}

std::string CsvHeader() {
  return CsvLine(CsvColumns());
}

std::string CsvRow(const ReportHeader& header, const UnitRecord& unit) {
  // Same order as CsvColumns; nothing checks this, and a cell out of place would shift silently
  // under a wrong heading.
  std::vector<std::string> cells = {std::to_string(unit.unit),
                                    unit.label,
                                    unit.port,
                                    unit.device,
                                    unit.by_id,
                                    unit.serial_number,
                                    unit.simulator,
                                    unit.maker,
                                    unit.model,
                                    unit.imei,
                                    unit.iccid,
                                    unit.imsi,
                                    std::string(UnitOutcomeName(unit.outcome)),
                                    unit.reason,
                                    TimeOrEmpty(unit.started),
                                    TimeOrEmpty(unit.ended),
                                    Seconds(unit),
                                    ModeText(header),
                                    header.data_file,
                                    header.data_sha256,
                                    header.version,
                                    Joined(header.cleaned)};
  AppendItems(cells, unit.phonebook, kEntryCount, header.verify_only);
  AppendItems(cells, unit.sms, kSlotCount, header.verify_only);
  cells.push_back(Unexpected(unit, header.verify_only));
  return CsvLine(cells);
}

std::string JsonLine(const ReportHeader& header, const UnitRecord& unit) {
  const std::string seconds = Seconds(unit);
  // "program" stays first, as Check knows a JSON Lines report by it.
  return JsonObject()
             .Text("program", "vardolin-provision")
             .Text("version", header.version)
             .Text("mode", ModeText(header))
             .Text("data_file", header.data_file)
             .Text("data_sha256", header.data_sha256)
             .Raw("cleaned", JsonTexts(header.cleaned))
             .Raw("unit", std::to_string(unit.unit))
             .Text("label", unit.label)
             .Text("port", unit.port)
             .Text("device", unit.device)
             .Text("by_id", unit.by_id)
             .Text("serial_number", unit.serial_number)
             .Text("simulator", unit.simulator)
             .Text("maker", unit.maker)
             .Text("model", unit.model)
             .Text("imei", unit.imei)
             .Text("iccid", unit.iccid)
             .Text("imsi", unit.imsi)
             .Text("result", UnitOutcomeName(unit.outcome))
             .Text("reason", unit.reason)
             .Raw("notes", JsonTexts(unit.notes))
             .Text("started", TimeOrEmpty(unit.started))
             .Text("ended", TimeOrEmpty(unit.ended))
             .Raw("seconds", seconds.empty() ? "null" : seconds)
             .Raw("phonebook", JsonPart(unit.phonebook, header.verify_only))
             .Raw("sms", JsonPart(unit.sms, header.verify_only))
             .Close() +
         "\n";
}

std::vector<std::pair<std::string, std::string>> RowEnvironment(const ReportHeader& header,
                                                                const UnitRecord& unit,
                                                                const std::string& report_path) {
  // Rows end in a line break for the file; here it is taken off so that a program can print or
  // join the value as it likes. Breaks inside a quoted cell stay.
  auto line = [](std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  };
  std::vector<std::pair<std::string, std::string>> env = {
      {"VARDOLIN_RESULT", std::string(UnitOutcomeName(unit.outcome))},
      {"VARDOLIN_REASON", unit.reason},
      {"VARDOLIN_UNIT", std::to_string(unit.unit)},
      {"VARDOLIN_LABEL", unit.label},
      {"VARDOLIN_PORT", unit.port},
      {"VARDOLIN_DEVICE", unit.device},
      {"VARDOLIN_MAKER", unit.maker},
      {"VARDOLIN_MODEL", unit.model},
      {"VARDOLIN_IMEI", unit.imei},
      {"VARDOLIN_ICCID", unit.iccid},
      {"VARDOLIN_IMSI", unit.imsi},
      {"VARDOLIN_SECONDS", Seconds(unit)},
      {"VARDOLIN_REPORT", report_path},
      {"VARDOLIN_ROW_CSV_HEADER", line(CsvHeader())},
      {"VARDOLIN_ROW_CSV", line(CsvRow(header, unit))},
      {"VARDOLIN_ROW_JSON", line(JsonLine(header, unit))},
  };
  for (auto& [name, value] : env) {
    // An environment value ends at its first NUL, so one inside a unit's text would cut off the
    // rest.
    value.erase(std::remove(value.begin(), value.end(), '\0'), value.end());
  }
  return env;
}

// ---- The file ---------------------------------------------------------------

ReportFile::ReportFile(std::string pattern, ReportHeader header, std::string data_file)
    : pattern_(std::move(pattern)),
      header_(std::move(header)),
      data_file_(std::move(data_file)),
      format_(ReportFormatOf(pattern_).value_or(ReportFormat::kCsv)) {}

ReportFile::~ReportFile() {
  Close();
}

// Can be called repeatedly. The -1 keeps a descriptor from being closed twice and makes the next
// Append open the file again.
void ReportFile::Close() {
  if (fd_ >= 0) files::Close(fd_);
  fd_ = -1;
}

// Changes nothing on the disk: it either returns or throws with the reason. A file that does not
// exist yet passes if its folder allows creating one.
void ReportFile::Check(const std::string& date) const {
  const std::string path = PathFor(date);
  files::Facts facts;
  if (files::PathFacts(path, facts) != 0) {
    // Only "does not exist" leads on to the folder; any other error means the path could not be
    // examined.
    if (errno != ENOENT) Refuse(path, ErrnoText(errno));
    const std::string folder = files::FolderOf(path);
    if (!files::MayCreateIn(folder)) {
      Refuse(path, "its folder " + folder + " is not writable or does not exist");
    }
    return;
  }
  if (facts.is_folder) Refuse(path, "it is a folder");
  if (!facts.is_regular) Refuse(path, "it is not a regular file");
  // Comparing resolved paths also catches the data file under another spelling or through a link.
  // An empty result names no file, so it must not count as a match.
  const std::string real = files::RealPath(path);
  if (!real.empty() && real == files::RealPath(data_file_)) Refuse(path, "it is the data file");
  if (!files::MayWrite(path)) Refuse(path, "it may not be written (" + ErrnoText(errno) + ")");
  // An empty file has no first line to judge; Open gives it a header if it is to be CSV.
  if (facts.size == 0) return;
  std::ifstream in(files::PathOf(path), std::ios::binary);
  std::string first;
  char c = 0;
  while (first.size() < 8192 && in.get(c) && c != '\n') first += c;
  // Reading stopped at the line feed, so the carriage return of a CSV line is still there, while
  // the expected header comes without it.
  if (!first.empty() && first.back() == '\r') first.pop_back();
  const std::string expected = FirstLineOf(format_);
  // A CSV header must match in full, since rows with other columns would not fit below it. JSON
  // lines name their own fields, so the opening is enough.
  const bool ours =
      format_ == ReportFormat::kCsv ? first == expected : first.rfind(expected, 0) == 0;
  if (!ours) {
    Refuse(path, format_ == ReportFormat::kCsv
                     ? "it is not a CSV report of this version of vardolin-provision (its first "
                       "line is not this version's header); give another name"
                     : "it is not a JSON Lines report of vardolin-provision; give another name");
  }
  // A row is written in one piece; a file that ends inside one was not
  // written by this program alone.
  in.clear();
  // Looks at the last byte alone. The clear before it matters when the first line ran to the end
  // of the file: on a stream in a failed state the seek would do nothing.
  in.seekg(-1, std::ios::end);
  if (in.get(c) && c != '\n') Refuse(path, "it ends in the middle of a line");
}

void ReportFile::Open(const std::string& date) {
  // Checked before the old file is closed. If this throws, date_ keeps its old value, so the next
  // Append for the new date tries to open again.
  Check(date);
  Close();
  const std::string path = PathFor(date);
  const int fd = files::Open(path, files::OpenFor::kAppend);
  if (fd < 0) Refuse(path, ErrnoText(errno));
  files::Facts facts;
  // Asks about the descriptor, not the path, because the path may have come to name something else
  // since Check.
  if (files::OpenFacts(fd, facts) != 0 || !facts.is_regular) {
    files::Close(fd);
    Refuse(path, "it is not a regular file");
  }
  fd_ = fd;
  path_ = path;
  date_ = date;
  // Only an empty file gets a header, so a second run on the same day continues below the existing
  // rows. JSON Lines needs none.
  if (facts.size == 0 && format_ == ReportFormat::kCsv) {
    const std::string header = CsvHeader();
    const long long written = files::Write(fd_, header.data(), header.size());
    if (written != static_cast<long long>(header.size())) {
      Refuse(path, written < 0 ? ErrnoText(errno) : "the disk is full");
    }
    files::Sync(fd_);
  }
}

void ReportFile::Append(const UnitRecord& unit, const std::string& date) {
  // The first row opens the file as well, as fd_ is then still negative. Dates are compared only
  // for being different, so a clock set back also switches files.
  if (fd_ < 0 || date != date_) Open(date);
  const std::string row =
      format_ == ReportFormat::kCsv ? CsvRow(header_, unit) : JsonLine(header_, unit);
  // The whole row goes out in a single call, line end included; Check relies on this when it
  // refuses a file that ends inside a line.
  const long long written = files::Write(fd_, row.data(), row.size());
  if (written != static_cast<long long>(row.size())) {
    // Kept at once, because building the message below may itself change errno.
    const int error = errno;
    Refuse(path_, "unit " + std::to_string(unit.unit) + "'s row: " +
                      (written < 0 ? ErrnoText(error) : std::string("the disk is full")));
  }
  // Returning means that the row was written in full and the sync succeeded; the caller launches
  // the unit's program only after that.
  if (files::Sync(fd_) != 0) {
    Refuse(path_, "unit " + std::to_string(unit.unit) + "'s row: " + ErrnoText(errno));
  }
}

}  // namespace vardolin::provision
