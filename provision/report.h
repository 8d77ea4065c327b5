#pragma once
// The report: one row (CSV) or one line (JSON Lines) per unit, added to the
// file and flushed to the disk the moment the unit ends, so that a run that
// is killed keeps every row of the units that had ended.
//
// CSV: RFC 4180, CR LF line ends, a header row when the file is new. The
// columns: the unit's number and label, its port (COM name, device, by-id
// link, adapter serial number, simulator link), the module and its SIM
// (maker, model, IMEI; ICCID, IMSI), the result ("verified", "failed",
// "interrupted") and why, start, end and duration, the mode, the data
// file's name and SHA-256, the program's version, the values written
// cleaned (--accept-cleaned), then one column per entry (MASTER1..MASTER8,
// TEST1..TEST8, CRED) and per slot ("slot 1".."slot 6") holding that item's
// result, such as "written", "refused: +CME ERROR: 27" or "differs: the SIM
// holds "112"", and last what the SIM holds beyond the data file
// ("unexpected"). A column of a part left out by --only stays empty. A cell
// that a spreadsheet would take for a formula (starting with =, +, -, @, a
// tab or a CR) is written with a leading apostrophe.
//
// JSON Lines: one object per line and unit with the same facts, the items
// in full (what the data file holds, what the SIM holds, the unit's error)
// and the notes. Text is written as UTF-8 where it is UTF-8; any other byte
// from the unit as \u00XX.
//
// An existing file is added to only when it is a report of this program in
// the same form (the CSV header of this version; JSON Lines of this
// program); anything else is refused, never replaced.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "provision/unit_record.h"

namespace vardolin::provision {

struct ReportHeader {
  std::string data_file;    // as given
  std::string data_sha256;  // of the data file's bytes, in hexadecimal
  bool verify_only = false;
  bool phonebook = true;
  bool sms = true;
  std::string version;  // the program's version
  // The values that the filters changed and that were written so
  // (--accept-cleaned): 'SMSText2 "Výtah" as " V"'.
  std::vector<std::string> cleaned;
};

// "write", "verify-only", "write phonebook", "verify-only sms".
std::string ModeText(const ReportHeader& header);

enum class ReportFormat { kCsv, kJsonLines };

// ".csv" or ".jsonl" at the end of `path`, in any case; nothing for anything
// else.
std::optional<ReportFormat> ReportFormatOf(std::string_view path);

// The CSV header row and a unit's row, each with its CR LF.
std::string CsvHeader();
std::string CsvRow(const ReportHeader& header, const UnitRecord& unit);
// A unit's JSON line, with its LF.
std::string JsonLine(const ReportHeader& header, const UnitRecord& unit);

// "2026-12-14T10:11:12.345Z".
std::string IsoTime(std::chrono::system_clock::time_point time);
// The local date of `time`: "2026-12-14".
std::string LocalDate(std::chrono::system_clock::time_point time);
// `pattern` with every "{date}" replaced by `date`.
std::string ExpandDate(const std::string& pattern, const std::string& date);

// What a program run after a unit gets in its environment: VARDOLIN_RESULT,
// VARDOLIN_REASON, VARDOLIN_UNIT, VARDOLIN_LABEL, VARDOLIN_PORT,
// VARDOLIN_DEVICE, VARDOLIN_MAKER, VARDOLIN_MODEL, VARDOLIN_IMEI,
// VARDOLIN_ICCID, VARDOLIN_IMSI, VARDOLIN_SECONDS, VARDOLIN_REPORT,
// VARDOLIN_ROW_CSV_HEADER, VARDOLIN_ROW_CSV and VARDOLIN_ROW_JSON (the
// rows without their line ends). No value holds a NUL byte.
std::vector<std::pair<std::string, std::string>> RowEnvironment(const ReportHeader& header,
                                                                const UnitRecord& unit,
                                                                const std::string& report_path);

// The report file of a run: the name given (its {date} filled in with the
// day the row is written), checked before any unit is opened, and each
// unit's row added as it ends.
class ReportFile {
 public:
  ReportFile(std::string pattern, ReportHeader header, std::string data_file);
  ~ReportFile();
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  // Whether the report of `date` can be written, without creating it:
  // throws vardolin::Error naming what is wrong (a folder, not a regular
  // file, the data file itself, not writable, a file that is no report of
  // this program, a folder that is missing or not writable).
  void Check(const std::string& date) const;
  // Checks, then opens (creating) the report of `date`, its CSV header
  // written when it is new. Throws vardolin::Error.
  void Open(const std::string& date);
  // Adds the unit's row to the report of `date` (opening that one first
  // when the day has changed) in one write, and flushes it to the disk.
  // Throws vardolin::Error.
  void Append(const UnitRecord& unit, const std::string& date);

  std::string PathFor(const std::string& date) const { return ExpandDate(pattern_, date); }
  // The report rows go to now (empty before Open).
  const std::string& path() const { return path_; }
  const ReportHeader& header() const { return header_; }
  ReportFormat format() const { return format_; }

 private:
  void Close();

  std::string pattern_;
  ReportHeader header_;
  std::string data_file_;
  ReportFormat format_;
  std::string path_;
  std::string date_;
  int fd_ = -1;
};

}  // namespace vardolin::provision
