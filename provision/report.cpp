#include "provision/report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/error.h"
#include "platform/file_calls.h"
#include "simcard/sim_operations.h"

namespace vardolin::provision {

namespace {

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
  if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@' ||
                        text[0] == '\t' || text[0] == '\r')) {
    cell += '\'';
  }
  cell += text;
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  std::string quoted = "\"";
  for (char c : cell) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

void CsvRow(std::string& out, const std::vector<std::string>& cells) {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += ',';
    out += CsvCell(cells[i]);
  }
  out += "\r\n";
}

// The item columns of a part: its results, or empty cells when it was not
// asked for.
void AppendItems(std::vector<std::string>& cells, const PartRecord& part, std::size_t count,
                 bool verify_only) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!part.asked || i >= part.items.size()) {
      cells.emplace_back();
    } else {
      cells.push_back(ItemText(part.items[i], verify_only));
    }
  }
}

// ---- JSON -------------------------------------------------------------------

// The length of the UTF-8 sequence at `i`, or 0 when the bytes there are not
// one (a byte of the unit's 8-bit code page).
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto byte = static_cast<unsigned char>(text[i]);
  std::size_t length = 0;
  if (byte >= 0xC2 && byte <= 0xDF) {
    length = 2;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    length = 3;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    length = 4;
  } else {
    return 0;
  }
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
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      default: break;
    }
    if (byte < 0x20 || byte == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else if (byte < 0x80) {
      out += static_cast<char>(byte);
    } else if (const std::size_t length = Utf8Length(text, i); length > 0) {
      out.append(text.substr(i, length));
      i += length - 1;
    } else {
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    }
  }
  return out + "\"";
}

class JsonObject {
 public:
  JsonObject(std::string& out, int indent) : out_(out), indent_(indent) { out_ += "{"; }
  void Field(std::string_view name, std::string_view raw_value) {
    out_ += first_ ? "\n" : ",\n";
    first_ = false;
    out_ += std::string(static_cast<std::size_t>(indent_ + 2), ' ') + JsonString(name) + ": ";
    out_ += raw_value;
  }
  void Text(std::string_view name, std::string_view value) { Field(name, JsonString(value)); }
  void Close() {
    out_ += first_ ? "}" : "\n" + std::string(static_cast<std::size_t>(indent_), ' ') + "}";
  }

 private:
  std::string& out_;
  int indent_;
  bool first_ = true;
};

std::string JsonList(const std::vector<std::string>& raw_items, int indent) {
  if (raw_items.empty()) return "[]";
  std::string out = "[";
  for (std::size_t i = 0; i < raw_items.size(); ++i) {
    out += (i == 0 ? "\n" : ",\n") + std::string(static_cast<std::size_t>(indent + 2), ' ');
    out += raw_items[i];
  }
  return out + "\n" + std::string(static_cast<std::size_t>(indent), ' ') + "]";
}

std::string JsonTexts(const std::vector<std::string>& texts, int indent) {
  std::vector<std::string> raw;
  for (const std::string& text : texts) raw.push_back(JsonString(text));
  return JsonList(raw, indent);
}

std::string JsonPart(const PartRecord& part, bool verify_only, int indent) {
  if (!part.asked) return "null";
  std::string out;
  JsonObject object(out, indent);
  object.Field("interrupted", part.interrupted ? "true" : "false");
  object.Field("problems", JsonTexts(part.problems, indent + 2));
  std::vector<std::string> items;
  for (const ItemResult& item : part.items) {
    std::string raw;
    JsonObject fields(raw, indent + 4);
    fields.Text("item", item.item);
    fields.Text("result", ResultWord(item.outcome, verify_only));
    fields.Text("expected", item.sent);
    fields.Text("found", item.found);
    fields.Text("reason", item.reason);
    fields.Close();
    items.push_back(std::move(raw));
  }
  object.Field("items", JsonList(items, indent + 2));
  object.Close();
  return out;
}

}  // namespace

std::optional<ReportFormat> ReportFormatOf(std::string_view path) {
  if (EndsWithNoCase(path, ".csv")) return ReportFormat::kCsv;
  if (EndsWithNoCase(path, ".json")) return ReportFormat::kJson;
  return std::nullopt;
}

std::string IsoTime(std::chrono::system_clock::time_point time) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
  const std::time_t seconds = static_cast<std::time_t>(ms.count() / 1000);
  long long millis = ms.count() % 1000;
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
  return buffer;
}

std::string FormatCsv(const ReportHeader& header, const std::vector<UnitRecord>& units) {
  std::string out;
  std::vector<std::string> head = {"unit",   "port",         "device",        "by_id",
                                   "serial_number", "simulator", "manufacturer", "module_serial",
                                   "result", "reason",       "started",       "ended",
                                   "seconds"};
  for (std::string_view name : kEntryNames) head.emplace_back(name);
  for (int slot = 1; slot <= kSlotCount; ++slot) head.push_back("slot " + std::to_string(slot));
  CsvRow(out, head);
  for (const UnitRecord& unit : units) {
    std::vector<std::string> cells = {std::to_string(unit.unit),
                                      unit.port,
                                      unit.device,
                                      unit.by_id,
                                      unit.serial_number,
                                      unit.simulator,
                                      unit.manufacturer,
                                      unit.module_serial,
                                      std::string(UnitOutcomeName(unit.outcome)),
                                      unit.reason,
                                      TimeOrEmpty(unit.started),
                                      TimeOrEmpty(unit.ended),
                                      Seconds(unit)};
    AppendItems(cells, unit.phonebook, kEntryCount, header.verify_only);
    AppendItems(cells, unit.sms, kSlotCount, header.verify_only);
    CsvRow(out, cells);
  }
  return out;
}

std::string FormatJson(const ReportHeader& header, const std::vector<UnitRecord>& units) {
  std::string out;
  JsonObject top(out, 0);
  top.Text("program", "vardolin-provision");
  top.Text("version", header.version);
  top.Text("data_file", header.data_file);
  top.Text("mode", header.verify_only ? "verify-only" : "write");
  std::vector<std::string> rows;
  for (const UnitRecord& unit : units) {
    std::string raw;
    JsonObject row(raw, 4);
    row.Field("unit", std::to_string(unit.unit));
    row.Text("port", unit.port);
    row.Text("device", unit.device);
    row.Text("by_id", unit.by_id);
    row.Text("serial_number", unit.serial_number);
    row.Text("simulator", unit.simulator);
    row.Text("manufacturer", unit.manufacturer);
    row.Text("module_serial", unit.module_serial);
    row.Text("result", UnitOutcomeName(unit.outcome));
    row.Text("reason", unit.reason);
    row.Field("notes", JsonTexts(unit.notes, 6));
    row.Text("started", TimeOrEmpty(unit.started));
    row.Text("ended", TimeOrEmpty(unit.ended));
    const std::string seconds = Seconds(unit);
    row.Field("seconds", seconds.empty() ? "null" : seconds);
    row.Field("phonebook", JsonPart(unit.phonebook, header.verify_only, 6));
    row.Field("sms", JsonPart(unit.sms, header.verify_only, 6));
    row.Close();
    rows.push_back(std::move(raw));
  }
  top.Field("units", JsonList(rows, 2));
  top.Close();
  return out + "\n";
}

namespace {
[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
  throw Error("Cannot write the report " + path + ": " + what + ": " + std::strerror(error));
}
}  // namespace

void WriteReport(const std::string& path, const ReportHeader& header,
                 const std::vector<UnitRecord>& units) {
  const std::optional<ReportFormat> format = ReportFormatOf(path);
  if (!format) throw Error("The report " + path + " must end in .csv or .json");
  const std::string bytes =
      *format == ReportFormat::kCsv ? FormatCsv(header, units) : FormatJson(header, units);
  // A file of the same folder, renamed over the report once on disk.
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = path + "." + std::to_string(files::ProcessId()) + "-" + std::to_string(attempt) + ".tmp";
    fd = files::Open(temp, files::OpenFor::kCreateNew);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) Fail("cannot create a file beside it", path, errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const long long n = files::Write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      files::Close(fd);
      files::Remove(temp);
      Fail("write", path, error);
    }
    done += static_cast<std::size_t>(n);
  }
  // Readable as a file the user makes.
  files::GiveNewFileMode(fd);
  const int synced = files::Sync(fd);
  const int sync_error = errno;
  const int closed = files::Close(fd);
  if (synced != 0 || closed != 0) {
    const int error = synced != 0 ? sync_error : errno;
    files::Remove(temp);
    Fail("flush", path, error);
  }
  if (files::Replace(temp, path) != 0) {
    const int error = errno;
    files::Remove(temp);
    Fail("rename", path, error);
  }
}

}  // namespace vardolin::provision
