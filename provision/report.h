#pragma once
// The report: one row (CSV) or one object (JSON) per unit, in the order the
// ports were given.
//
// CSV: RFC 4180, CR LF line ends, a header row. The columns are the unit's
// number, its port (COM name, device, by-id link, adapter serial number,
// simulator link), the module's identity ("AT+CGMI", "AT+CGSN"), the
// result ("verified", "failed", "interrupted") and why, start, end and
// duration, then one column per entry (MASTER1..MASTER8, TEST1..TEST8,
// CRED) and per slot ("slot 1".."slot 6") holding that item's result, such
// as "written", "refused: +CME ERROR: 27" or "differs: the SIM holds
// "112"". A column of a part left out by --only stays empty. A cell that a
// spreadsheet would take for a formula (starting with =, +, -, @, a tab or
// a CR) is written with a leading apostrophe.
//
// JSON: one object with the data file, the mode and "units", a list of one
// object per unit with the same facts and the items in full (what the data
// file holds, what the SIM holds, the unit's error). Text is written as
// UTF-8 where it is UTF-8; any other byte from the unit as \u00XX.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "provision/unit_record.h"

namespace vardolin::provision {

struct ReportHeader {
  std::string data_file;  // as given
  bool verify_only = false;
  std::string version;    // the program's version
};

enum class ReportFormat { kCsv, kJson };

// ".csv" or ".json" at the end of `path`, in any case; nothing for anything
// else.
std::optional<ReportFormat> ReportFormatOf(std::string_view path);

std::string FormatCsv(const ReportHeader& header, const std::vector<UnitRecord>& units);
std::string FormatJson(const ReportHeader& header, const std::vector<UnitRecord>& units);

// "2026-12-14T10:11:12.345Z".
std::string IsoTime(std::chrono::system_clock::time_point time);

// Writes the report in the format of its extension: a temporary file beside
// `path`, renamed over it once complete, so that an earlier report is never
// left half-written. Throws vardolin::Error with the reason.
void WriteReport(const std::string& path, const ReportHeader& header,
                 const std::vector<UnitRecord>& units);

}  // namespace vardolin::provision
