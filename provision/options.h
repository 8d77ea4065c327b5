#pragma once
// The command line of vardolin-provision.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace vardolin::provision {

// Exit statuses.
inline constexpr int kExitVerified = 0;     // every unit verified
inline constexpr int kExitSomeFailed = 1;   // some unit failed or was interrupted
inline constexpr int kExitCannotStart = 2;  // bad command line, data file, report or port;
                                            // nothing was touched

inline constexpr int kDefaultTimeoutMs = 10000;
inline constexpr int kMaxTimeoutMs = 3600 * 1000;
inline constexpr int kMinTimeoutMs = 100;
// At most this many ports in one run (the port list lists no more of a kind).
inline constexpr std::size_t kMaxPorts = 256;
// At most this many units in one station's shift (each keeps its row in
// memory for the summary).
inline constexpr std::size_t kMaxUnitsPerShift = 10000;

struct ProvisionOptions {
  std::string data_file;               // --data
  std::vector<std::string> ports;      // as given: /dev/..., a by-id name, COMn (without "=LABEL")
  std::vector<std::string> labels;     // one per port: its "=LABEL", or --label; empty when none
  bool all_simulators = false;         // --all-simulators
  bool all_usb = false;                // --all-usb
  std::string simulator_folder;        // --simulator-folder; empty: the default folder
  bool verify_only = false;            // --verify-only
  bool phonebook = true;               // --only sms leaves it out
  bool sms = true;                     // --only phonebook leaves it out
  std::optional<int> jobs;             // --jobs; default: every unit at once
  int timeout_ms = kDefaultTimeoutMs;  // --timeout
  std::string report;                  // --report; empty: no report file; may hold {date}
  bool accept_cleaned = false;         // --accept-cleaned
  bool dry_run = false;                // --dry-run
  std::string expect_maker;            // --expect-maker; empty: any maker
  bool station = false;                // --station
  std::vector<std::string> on_pass;    // --on-pass PROGRAM [ARG...]: the program and its arguments
  std::vector<std::string> on_fail;    // --on-fail
  bool help = false;
  bool version = false;
};

// Longest label of a unit and longest --expect-maker.
inline constexpr std::size_t kMaxLabelBytes = 64;
// What a report name may hold to be replaced by the day's date (YYYY-MM-DD).
inline constexpr std::string_view kDatePlaceholder = "{date}";

// A command line that cannot be used; the message names the option.
class UsageError : public Error {
 public:
  using Error::Error;
};

// `args` without the program name. Throws UsageError. With --help or
// --version anywhere, only that is set.
ProvisionOptions ParseProvisionArgs(const std::vector<std::string>& args);

// What --help prints.
std::string_view ProvisionHelp();

}  // namespace vardolin::provision
