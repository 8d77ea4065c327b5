#pragma once
// MonitorLog: what the MONITOR page holds, every line received from the unit,
// every command sent to it and the program's own notes on the traffic, in the
// order they happened, each with its time.
//
// Kept compactly, so that weeks of supervision fit: a line's bytes are copied
// once into large blocks, behind a one-byte length for the usual short line,
// and each entry costs a 16-byte record (time, direction, place of its
// bytes) plus 4 bytes in the index of the rows shown by default. Nothing is ever moved
// or copied again as the log grows, so an append costs the same at the
// millionth line as at the first.
//
// It only grows, up to a bound its owner sets (TrimTo): beyond it the oldest
// entries give way, a few thousand at a time. Entries keep their numbers for
// the whole run: entry n is the n-th ever appended, and the entries before
// FirstEntry() are the ones that went.

#include <array>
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
  std::string_view bytes;  // valid as long as the entry is kept
};

// What Find looks for in an entry's bytes.
class LogMatcher {
 public:
  virtual ~LogMatcher() = default;
  virtual bool empty() const = 0;
  virtual bool FoundIn(std::string_view haystack) const = 0;
};

// Bytes to find, case-insensitively through a table that gives each byte its
// folded byte. By default the table of Latin-1: letters A-Z and the accented
// capitals match their small letters.
class LogNeedle : public LogMatcher {
 public:
  using FoldTable = std::array<unsigned char, 256>;
  explicit LogNeedle(std::string_view bytes);
  LogNeedle(std::string_view bytes, const FoldTable& fold);
  bool empty() const override { return folded_.empty(); }
  // Whether `haystack` holds the bytes.
  bool FoundIn(std::string_view haystack) const override;
  static unsigned char Fold(unsigned char c);  // Latin-1's
  static const FoldTable& Latin1Fold();

 private:
  FoldTable fold_;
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

  // Entries of both directions, in order: those kept are FirstEntry() up to
  // size() (exclusive); size() counts every entry ever appended.
  std::size_t size() const { return size_; }
  std::size_t FirstEntry() const { return first_entry_; }
  // Throws std::out_of_range for an entry that is not (or no longer) kept.
  LogEntry At(std::size_t entry) const;

  // The lines received from the unit, ever.
  std::size_t ReceivedCount() const { return received_count_; }
  // Kept entries of one direction.
  std::size_t KeptCount(LogDirection direction) const {
    return kept_[static_cast<std::size_t>(direction)];
  }

  // The rows shown by default: every entry but the sent commands, numbered
  // like the entries from the first ever; those kept are FirstDefaultRow()
  // up to DefaultRowCount(). The k-th of them is entry DefaultRowEntry(k).
  std::size_t DefaultRowCount() const { return default_rows_; }
  std::size_t FirstDefaultRow() const { return first_default_row_; }
  std::size_t DefaultRowEntry(std::size_t k) const;
  // How many of them come before `entry` (its row by default, if it is one);
  // `entry` from FirstEntry() to size().
  std::size_t DefaultRowsBefore(std::size_t entry) const;

  // The next kept entry from `from` (inclusive) in the given direction that
  // holds what `matcher` looks for, wrapping around at either end; sent
  // commands only when `with_sent`. Empty when none does (or the matcher is
  // empty).
  std::optional<std::size_t> Find(const LogMatcher& matcher, std::size_t from, bool forward,
                                  bool with_sent) const;

  // Bytes the log has taken from the heap.
  std::size_t AllocatedBytes() const;

  // Lets the oldest entries go until the log takes at most `bytes` (the
  // newest entry always stays). Returns how many went.
  std::size_t TrimTo(std::size_t bytes);

 private:
  struct Record {
    std::uint64_t stamp;   // time_ms << 2 | direction
    std::uint32_t block;   // counted from the first block ever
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
  struct Block {
    std::unique_ptr<char[]> bytes;  // null once every entry in it went
    std::size_t size;
    std::size_t last_entry;  // the newest entry with bytes in it
  };

  const Record& RecordAt(std::size_t entry) const {
    return records_[(entry >> kChunkShift) - first_record_chunk_][entry & (kChunk - 1)];
  }
  std::string_view BytesOf(const Record& record) const;
  // Where `n` more bytes fit: a new block when the current one is full, a
  // block of its own for a line longer than a block.
  char* Reserve(std::size_t n, std::uint32_t& block, std::uint32_t& offset);
  void DropBefore(std::size_t entry);

  std::vector<std::unique_ptr<Record[]>> records_;
  std::vector<std::unique_ptr<IndexChunk>> default_index_;
  std::vector<Block> blocks_;
  std::size_t first_record_chunk_ = 0;  // the chunk of records_[0]
  std::size_t first_index_chunk_ = 0;   // the chunk of default_index_[0]
  std::size_t first_block_ = 0;         // the number of blocks_[0]
  std::size_t blocks_made_ = 0;
  std::size_t current_block_ = SIZE_MAX;  // the block being filled, by number (none: SIZE_MAX)
  std::size_t fill_ = 0;                  // bytes used in it
  std::size_t size_ = 0;
  std::size_t first_entry_ = 0;
  std::size_t received_count_ = 0;
  std::size_t default_rows_ = 0;
  std::size_t first_default_row_ = 0;
  std::size_t kept_[3] = {0, 0, 0};
  std::size_t heap_bytes_ = 0;
};

}  // namespace vardolin
