#include "ui/monitor_log.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vardolin {

namespace {

// The length in front of a line's bytes: seven bits a byte, low bits first,
// the top bit set on every byte but the last. One byte up to 127.
std::size_t PrefixSize(std::size_t length) {
  std::size_t n = 1;
  while (length >= 0x80) {
    length >>= 7;
    ++n;
  }
  return n;
}

char* PutPrefix(char* out, std::size_t length) {
  while (length >= 0x80) {
    *out++ = static_cast<char>((length & 0x7F) | 0x80);
    length >>= 7;
  }
  *out++ = static_cast<char>(length);
  return out;
}

std::string_view ReadPrefixed(const char* in) {
  std::size_t length = 0;
  int shift = 0;
  unsigned char byte;
  do {
    byte = static_cast<unsigned char>(*in++);
    length |= static_cast<std::size_t>(byte & 0x7F) << shift;
    shift += 7;
  } while (byte & 0x80);
  return {in, length};
}

}  // namespace

// ---- LogNeedle --------------------------------------------------------------

unsigned char LogNeedle::Fold(unsigned char c) {
  // A-Z, and the Latin-1 capitals from 0xC0 to 0xDE except the
  // multiplication sign 0xD7.
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
  return c;
}

const LogNeedle::FoldTable& LogNeedle::Latin1Fold() {
  static const FoldTable table = [] {
    FoldTable t{};
    for (int c = 0; c < 256; ++c) t[c] = Fold(static_cast<unsigned char>(c));
    return t;
  }();
  return table;
}

LogNeedle::LogNeedle(std::string_view bytes) : LogNeedle(bytes, Latin1Fold()) {}

LogNeedle::LogNeedle(std::string_view bytes, const FoldTable& fold) : fold_(fold) {
  folded_.reserve(bytes.size());
  for (char c : bytes) folded_.push_back(static_cast<char>(fold_[static_cast<unsigned char>(c)]));
  const std::size_t m = folded_.size();
  std::fill(std::begin(shift_), std::end(shift_), m == 0 ? 1 : m);
  for (std::size_t i = 0; i + 1 < m; ++i) {
    shift_[static_cast<unsigned char>(folded_[i])] = m - 1 - i;
  }
}

bool LogNeedle::FoundIn(std::string_view haystack) const {
  const std::size_t m = folded_.size();
  const std::size_t n = haystack.size();
  if (m == 0 || m > n) return false;
  const auto* h = reinterpret_cast<const unsigned char*>(haystack.data());
  const auto* p = reinterpret_cast<const unsigned char*>(folded_.data());
  const unsigned char last = p[m - 1];
  // Horspool: compare the window's last byte first, then skip by the shift
  // of that byte.
  for (std::size_t pos = 0; pos + m <= n;) {
    const unsigned char end = fold_[h[pos + m - 1]];
    if (end == last) {
      std::size_t i = 0;
      while (i + 1 < m && fold_[h[pos + i]] == p[i]) ++i;
      if (i + 1 >= m) return true;
    }
    pos += shift_[end];
  }
  return false;
}

// ---- MonitorLog -------------------------------------------------------------

MonitorLog::MonitorLog() = default;
MonitorLog::~MonitorLog() = default;

char* MonitorLog::Reserve(std::size_t n, std::uint32_t& block, std::uint32_t& offset) {
  if (n > kBlockBytes / 4) {
    // A long line gets a block of its own; the block being filled stays so.
    blocks_.push_back({std::make_unique<char[]>(n), n, size_});
    heap_bytes_ += n;
    block = static_cast<std::uint32_t>(blocks_made_++);
    offset = 0;
    return blocks_.back().bytes.get();
  }
  if (current_block_ == SIZE_MAX || fill_ + n > blocks_[current_block_ - first_block_].size) {
    // The end of a full block stays unused: at most a quarter block, on
    // average half a short line.
    blocks_.push_back({std::unique_ptr<char[]>(new char[kBlockBytes]), kBlockBytes, size_});
    heap_bytes_ += kBlockBytes;
    current_block_ = blocks_made_++;
    fill_ = 0;
  }
  Block& current = blocks_[current_block_ - first_block_];
  current.last_entry = size_;
  block = static_cast<std::uint32_t>(current_block_);
  offset = static_cast<std::uint32_t>(fill_);
  fill_ += n;
  return current.bytes.get() + offset;
}

void MonitorLog::Append(LogDirection direction, std::string_view bytes, std::int64_t time_ms) {
  if (blocks_made_ >= UINT32_MAX) throw std::length_error("the MONITOR log is full");
  const bool row_by_default = direction != LogDirection::kSent;
  const std::size_t index_chunk = default_rows_ >> kChunkShift;
  const std::size_t index_slot = default_rows_ & (kChunk - 1);
  if (row_by_default && index_slot != 0 &&
      size_ - default_index_[index_chunk - first_index_chunk_]->base > UINT32_MAX) {
    // Four thousand million commands sent between two other entries.
    throw std::length_error("the MONITOR log is full");
  }

  // Room first, so that a failed allocation leaves the log as it was.
  if ((size_ & (kChunk - 1)) == 0 &&
      (size_ >> kChunkShift) == first_record_chunk_ + records_.size()) {
    records_.push_back(std::unique_ptr<Record[]>(new Record[kChunk]));
    heap_bytes_ += kChunk * sizeof(Record);
  }
  if (row_by_default && index_slot == 0 &&
      index_chunk == first_index_chunk_ + default_index_.size()) {
    default_index_.push_back(std::unique_ptr<IndexChunk>(new IndexChunk));
    default_index_.back()->base = size_;
    heap_bytes_ += sizeof(IndexChunk);
  }
  Record record;
  char* out = Reserve(PrefixSize(bytes.size()) + bytes.size(), record.block, record.offset);
  out = PutPrefix(out, bytes.size());
  if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
  const std::uint64_t time = time_ms < 0 ? 0 : static_cast<std::uint64_t>(time_ms);
  record.stamp = (time << 2) | static_cast<std::uint64_t>(direction);
  records_[(size_ >> kChunkShift) - first_record_chunk_][size_ & (kChunk - 1)] = record;
  if (row_by_default) {
    IndexChunk& chunk = *default_index_[index_chunk - first_index_chunk_];
    chunk.delta[index_slot] = static_cast<std::uint32_t>(size_ - chunk.base);
    ++default_rows_;
  }
  if (direction == LogDirection::kReceived) ++received_count_;
  ++kept_[static_cast<std::size_t>(direction)];
  ++size_;
}

std::string_view MonitorLog::BytesOf(const Record& record) const {
  return ReadPrefixed(blocks_[record.block - first_block_].bytes.get() + record.offset);
}

LogEntry MonitorLog::At(std::size_t entry) const {
  if (entry >= size_ || entry < first_entry_) throw std::out_of_range("no such MONITOR log entry");
  const Record& record = RecordAt(entry);
  return {static_cast<LogDirection>(record.stamp & 3), static_cast<std::int64_t>(record.stamp >> 2),
          BytesOf(record)};
}

std::size_t MonitorLog::DefaultRowEntry(std::size_t k) const {
  if (k >= default_rows_ || k < first_default_row_) {
    throw std::out_of_range("no such MONITOR log row");
  }
  const IndexChunk& chunk = *default_index_[(k >> kChunkShift) - first_index_chunk_];
  return static_cast<std::size_t>(chunk.base) + chunk.delta[k & (kChunk - 1)];
}

std::size_t MonitorLog::DefaultRowsBefore(std::size_t entry) const {
  // The first kept default row at or after `entry`: its number is the count.
  std::size_t low = first_default_row_, high = default_rows_;
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (DefaultRowEntry(mid) < entry) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

std::optional<std::size_t> MonitorLog::Find(const LogMatcher& matcher, std::size_t from,
                                            bool forward, bool with_sent) const {
  const std::size_t kept = size_ - first_entry_;
  if (matcher.empty() || kept == 0) return std::nullopt;
  std::size_t entry = from < first_entry_ || from >= size_ ? first_entry_ : from;
  for (std::size_t n = 0; n < kept; ++n) {
    const Record& record = RecordAt(entry);
    if (with_sent || static_cast<LogDirection>(record.stamp & 3) != LogDirection::kSent) {
      if (matcher.FoundIn(BytesOf(record))) return entry;
    }
    if (forward) {
      entry = entry + 1 == size_ ? first_entry_ : entry + 1;
    } else {
      entry = entry == first_entry_ ? size_ - 1 : entry - 1;
    }
  }
  return std::nullopt;
}

std::size_t MonitorLog::AllocatedBytes() const {
  return heap_bytes_ + records_.capacity() * sizeof(records_[0]) +
         default_index_.capacity() * sizeof(default_index_[0]) +
         blocks_.capacity() * sizeof(blocks_[0]);
}

std::size_t MonitorLog::TrimTo(std::size_t bytes) {
  const std::size_t before = first_entry_;
  // A chunk of records at a time: each step frees a chunk of records and
  // whatever blocks and index chunks only its entries used.
  while (AllocatedBytes() > bytes && size_ - first_entry_ > 1) {
    const std::size_t next_chunk = ((first_entry_ >> kChunkShift) + 1) << kChunkShift;
    DropBefore(std::min(next_chunk, size_ - 1));
  }
  return first_entry_ - before;
}

void MonitorLog::DropBefore(std::size_t entry) {
  for (std::size_t e = first_entry_; e < entry; ++e) {
    --kept_[RecordAt(e).stamp & 3];
  }
  first_default_row_ = DefaultRowsBefore(entry);
  first_entry_ = entry;
  std::size_t chunks = 0;
  while (chunks < records_.size() && (first_record_chunk_ + chunks + 1) << kChunkShift <= entry) {
    ++chunks;
  }
  records_.erase(records_.begin(), records_.begin() + static_cast<std::ptrdiff_t>(chunks));
  first_record_chunk_ += chunks;
  heap_bytes_ -= chunks * kChunk * sizeof(Record);
  std::size_t index_chunks = 0;
  while (index_chunks < default_index_.size() &&
         (first_index_chunk_ + index_chunks + 1) << kChunkShift <= first_default_row_) {
    ++index_chunks;
  }
  default_index_.erase(default_index_.begin(),
                       default_index_.begin() + static_cast<std::ptrdiff_t>(index_chunks));
  first_index_chunk_ += index_chunks;
  heap_bytes_ -= index_chunks * sizeof(IndexChunk);
  // A block goes when its newest entry went; a long line's block may stand
  // behind the block being filled, so every block is looked at.
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    Block& block = blocks_[b];
    if (block.bytes && block.last_entry < entry && first_block_ + b != current_block_) {
      block.bytes.reset();
      heap_bytes_ -= block.size;
    }
  }
  std::size_t gone = 0;
  while (gone < blocks_.size() && !blocks_[gone].bytes) ++gone;
  blocks_.erase(blocks_.begin(), blocks_.begin() + static_cast<std::ptrdiff_t>(gone));
  first_block_ += gone;
}

}  // namespace vardolin
