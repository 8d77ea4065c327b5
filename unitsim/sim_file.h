#pragma once
// The small text file in which kestrune-sim keeps the SIM between runs
// (--sim) and shows it to tests (--dump-state).

#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "unitsim/sim_contents.h"

namespace vardolin::unitsim {

// The SIM file could not be read: "<file>:<line>: <reason>".
class SimFileError : public Error {
 public:
  using Error::Error;
};

// The SIM file format (see unitsim/README.md):
//
//   # kestrune-sim SIM contents
//   [sim]
//   centre = "+420600000100"
//   [phonebook]
//   3 = "112","MASTER2"
//   [messages]
//   1 = "+420601111111"," Credit check"
//   7 = "+420602222222","Hello","REC READ","24/05/01,10:15:00+08"
//
// Blank lines and lines starting with '#' or ';' are comments. Inside double
// quotes, \" \\ \r \n \t and \xHH stand for the byte they name, so a message
// text may hold line ends and any other byte but 26 and 27.
std::string FormatSimFile(const SimCard& card);
// Throws SimFileError; `origin` names the file in the message.
SimCard ParseSimFile(std::string_view text, std::string_view origin = "SIM file");

// A SIM file is never larger than this; a longer file is refused unread.
inline constexpr std::size_t kMaxSimFileBytes = 1 << 20;

// nullopt when the file does not exist; throws SimFileError when it cannot be
// read or parsed, or is not a regular file (it is opened without waiting, so
// a FIFO cannot hold the start).
std::optional<SimCard> LoadSimFile(const std::string& path);

// The file that --sim or --dump-state (`option`) names, checked before it is
// read or written: one that does not exist yet, a regular file, or a
// symbolic link that leads to a regular file of the user's; for a link the
// file it leads to is returned, so that a save replaces that file and not
// the link. Anything else (a FIFO, a device, a folder, a link to one or to
// nothing, a link to another user's file) throws SimFileError naming
// `option`.
std::string CheckedStatePath(std::string_view option, const std::string& path);
// Writes a new file under a fresh, unguessable name beside `path` (mode 0600,
// or the mode of the file it replaces), flushes it to the disk and renames it
// over `path`, so a reader never sees half a file and no file of anyone else
// can be written through a planted name. Throws SimFileError.
void SaveSimFile(const std::string& path, const SimCard& card);

}  // namespace vardolin::unitsim
