#pragma once
// MonitorLog: what the MONITOR page holds, every line received from the unit,
// every command sent to it and the program's own notes on the traffic, in the
// order they happened, each with its time. It only grows while the program
// runs.
//
// Kept compactly, so that weeks of supervision fit: a line's bytes are copied
// once into large blocks, behind a one-byte length for the usual short line,
// and each entry costs a 16-byte record (time, direction, place of its
// bytes) plus 4 bytes in the index of the rows shown by default. Nothing is ever moved
// or copied again as the log grows, so an append costs the same at the
// millionth line as at the first.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardolin {

enum class LogDirection : std::uint8_t {
  kReceived,  // a line from the unit
  kSent,      // a command as the program handed it to the port
  kNote,      // a remark of the program's own ("line too long")
};

struct LogEntry {
  LogDirection direction;
  std::int64_t time_ms;    // milliseconds since 1970-01-01 UTC
  std::string_view bytes;  // valid as long as the log exists
};

// A text to find, case-insensitively in Latin-1: letters A-Z and the accented
// capitals match their small letters.
class LogNeedle {
 public:
  explicit LogNeedle(std::string_view bytes);
  bool empty() const { return folded_.empty(); }
  // Whether `haystack` holds the text.
  bool FoundIn(std::string_view haystack) const;
  static unsigned char Fold(unsigned char c);

 private:
  std::string folded_;
  std::size_t shift_[256];  // Horspool's shift for each folded byte
};

class MonitorLog {
 public:
  MonitorLog();
  ~MonitorLog();
  MonitorLog(const MonitorLog&) = delete;
  MonitorLog& operator=(const MonitorLog&) = delete;

  void Append(LogDirection direction, std::string_view bytes, std::int64_t time_ms);

  // Entries of both directions, in order.
  std::size_t size() const { return size_; }
  LogEntry At(std::size_t entry) const;

  // The lines received from the unit.
  std::size_t ReceivedCount() const { return received_count_; }

  // The rows shown by default: every entry but the sent commands. The k-th
  // of them is entry DefaultRowEntry(k).
  std::size_t DefaultRowCount() const { return default_rows_; }
  std::size_t DefaultRowEntry(std::size_t k) const;
  // How many of them come before `entry` (its row by default, if it is one).
  std::size_t DefaultRowsBefore(std::size_t entry) const;

  // The next entry from `from` (inclusive) in the given direction that holds
  // `needle`, wrapping around at either end; sent commands only when
  // `with_sent`. Empty when none does (or the needle is empty).
  std::optional<std::size_t> Find(const LogNeedle& needle, std::size_t from, bool forward,
                                  bool with_sent) const;

  // Bytes the log has taken from the heap.
  std::size_t AllocatedBytes() const;

 private:
  struct Record {
    std::uint64_t stamp;  // time_ms << 2 | direction
    std::uint32_t block;
    std::uint32_t offset;  // of the length prefix in its block
  };
  static constexpr std::size_t kChunkShift = 12;  // records and indices per chunk: 4096
  static constexpr std::size_t kChunk = std::size_t{1} << kChunkShift;
  static constexpr std::size_t kBlockBytes = 256 * 1024;
  // The index of the default rows: 32-bit distances from the chunk's base
  // entry.
  struct IndexChunk {
    std::uint64_t base;
    std::uint32_t delta[kChunk];
  };

  const Record& RecordAt(std::size_t entry) const {
    return records_[entry >> kChunkShift][entry & (kChunk - 1)];
  }
  // Where `n` more bytes fit: a new block when the current one is full, a
  // block of its own for a line longer than a block.
  char* Reserve(std::size_t n, std::uint32_t& block, std::uint32_t& offset);

  std::vector<std::unique_ptr<Record[]>> records_;
  std::vector<std::unique_ptr<IndexChunk>> default_index_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::vector<std::size_t> block_sizes_;
  std::size_t current_block_ = 0;  // the block being filled (blocks_.size() when none)
  std::size_t fill_ = 0;           // bytes used in it
  std::size_t size_ = 0;
  std::size_t received_count_ = 0;
  std::size_t default_rows_ = 0;
  std::size_t heap_bytes_ = 0;
};

}  // namespace vardolin
