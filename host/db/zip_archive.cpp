/*
 * Writes and reads ZIP archives on an open file descriptor, with zlib doing the compression and
 * the CRC. The writer appends through one buffer, and flushed_ plus the buffer's size is the
 * current offset in the archive. An entry's header goes out first, its data follows, and the
 * header is then patched with the CRC and sizes. finish() has to come last, since it builds the
 * directory from the entries completed so far. The reader parses the directory and checks each
 * entry's place on construction; extract() then checks the data itself as it unpacks.
 */
#include "db/zip_archive.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <system_error>

#include "framework/platform/files.hpp"

namespace mb::zip {

namespace {

constexpr std::uint32_t kLocalSig = 0x04034b50;
constexpr std::uint32_t kCentralSig = 0x02014b50;
constexpr std::uint32_t kEndSig = 0x06054b50;
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kEndSize = 22;
constexpr std::uint64_t kMax32 = 0xffffffffu;
constexpr std::size_t kMaxEntries = 0xffff;
// A directory of 65,535 photo entries takes a few MiB; more is not one of ours.
constexpr std::size_t kMaxDirectory = 64u << 20;
// The most a deflate stream can give per byte: at best two bits make a copy of 258 bytes.
constexpr std::uint64_t kMaxInflateRatio = 1032;
// Size of one read from a source or an archive, and the fill at which the writer's buffer is
// flushed.
constexpr std::size_t kPiece = 256u << 10;
constexpr std::uint16_t kUtf8Flag = 1u << 11;
// The upper byte, 3, says Unix: it makes unpacking tools read the upper half of the external
// attributes, set in finish(), as a file mode.
constexpr std::uint16_t kMadeByUnix = (3u << 8) | 20;

// Bytes are written one by one, lowest first, so the result does not depend on the machine: 0x1234
// gives 34 12.
void le16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>(v >> 8);
}
void le32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}
// The casts to unsigned char keep bytes from 0x80 up from being extended as negative numbers.
// Callers make sure that the bytes lie inside the string.
std::uint16_t u16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}
std::uint32_t u32(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(u16(b, at)) | (static_cast<std::uint32_t>(u16(b, at + 2)) << 16);
}

// Names of pure ASCII read the same in any encoding and need no flag; one byte from 0x80 up marks
// the name as UTF-8.
std::uint16_t flags_of(const std::string& name) {
  return std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })
             ? kUtf8Flag
             : 0;
}

// Owns a raw deflate or inflate stream.
struct Deflater {
  z_stream z{};
  Deflater() {
    // Negative window bits ask zlib for bare deflate data, without its own header and checksum,
    // which is how ZIP stores it. Inflater must use the same setting.
    if (deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
  }
  ~Deflater() { deflateEnd(&z); }
};
struct Inflater {
  z_stream z{};
  Inflater() {
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
  }
  ~Inflater() { inflateEnd(&z); }
};

}  // namespace

// --- writer ----------------------------------------------------------------------------------------

Writer::Writer(int fd, std::time_t when) : fd_(fd) {
  std::tm t{};
  localtime_r(&when, &t);
  // The format counts years from 1980.
  const int year = std::clamp(t.tm_year + 1900, 1980, 2107);
  // Seconds are kept in steps of two, so that they fit five bits: 13:45:30 becomes 13, 45 and 15,
  // packed as 28079.
  dos_time_ = static_cast<std::uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
  // The year takes the top seven bits, hence the clamp to 1980 + 127. 5 March 2024 gives 44, 3 and
  // 5, packed as 22629.
  dos_date_ = static_cast<std::uint16_t>(((year - 1980) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
  // The buffer is below one piece after each put(), and file data comes in pieces of at most that
  // size, so twice the piece holds it without growing.
  buffer_.reserve(kPiece * 2);
}

void Writer::put(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= kPiece) flush();
}

// Adding to flushed_ and clearing the buffer belong together: their sum is the offset that begin()
// and finish() record.
void Writer::flush() {
  write_all(fd_, buffer_);
  flushed_ += buffer_.size();
  buffer_.clear();
}

// One function serves the local header and the directory record, so the two cannot disagree on
// order or width. The last field is the length of the extra data, which is not used.
void Writer::shared_fields(std::string& out, const Entry& e) const {
  le16(out, e.method == 8 ? 20 : 10);
  le16(out, flags_of(e.name));
  le16(out, e.method);
  le16(out, dos_time_);
  le16(out, dos_date_);
  le32(out, e.crc);
  le32(out, static_cast<std::uint32_t>(e.compressed_size));
  le32(out, static_cast<std::uint32_t>(e.size));
  le16(out, static_cast<std::uint16_t>(e.name.size()));
  le16(out, 0);
}

// The offset is taken before the header is put, so it points at the signature. Header and name go
// in with a single put(), which leaves them either wholly in the buffer or wholly in the file;
// end() relies on that.
void Writer::begin(Entry& e) {
  if (items_.size() >= kMaxEntries) throw TooLargeError("too many entries for an archive");
  e.local_offset = flushed_ + buffer_.size();
  if (e.local_offset >= kMax32) throw TooLargeError("archive larger than 4 GiB");
  std::string h;
  le32(h, kLocalSig);
  // CRC and sizes are still 0 here: end() fills them in.
  shared_fields(h, e);
  h += e.name;
  put(h);
}

void Writer::end(const Entry& item) {
  // The sizes are counted in 64 bits and checked here, before they are narrowed to the 32-bit
  // fields.
  if (item.size >= kMax32 || item.compressed_size >= kMax32) throw TooLargeError("entry larger than 4 GiB: " + item.name);
  std::string fields;
  le32(fields, item.crc);
  le32(fields, static_cast<std::uint32_t>(item.compressed_size));
  le32(fields, static_cast<std::uint32_t>(item.size));
  // The CRC lies 14 bytes into the header: 4 of signature, then five 16-bit fields. With 1000
  // bytes flushed and a header at 1200, the patch goes to 214 in the buffer.
  const std::uint64_t at = item.local_offset + 14;
  if (at >= flushed_) {
    buffer_.replace(at - flushed_, fields.size(), fields);
  } else {
    // The header has already gone to the file: a small write in place, the position unchanged.
    write_all_at(fd_, fields, at);
  }
  // An entry is listed only once its header is complete, so the directory names finished entries
  // alone.
  items_.push_back(item);
}

// The name needs its closing '/', since is_folder() goes by it when finish() chooses the mode.
void Writer::add_folder(const std::string& name) {
  Entry item{name, 0};
  begin(item);
  end(item);
}

void Writer::add_file(const std::string& name, const std::function<std::size_t(char*, std::size_t)>& read,
                      Method method) {
  Entry item{name, static_cast<std::uint16_t>(method)};
  begin(item);
  if (method == Method::Stored)
    store_into(item, read);
  else
    deflate_into(item, read);
  end(item);
}

void Writer::store_into(Entry& item, const std::function<std::size_t(char*, std::size_t)>& read) {
  std::string in(kPiece, '\0');
  uLong crc = crc32(0, nullptr, 0);
  for (std::size_t n; (n = read(in.data(), in.size())) > 0;) {
    crc = crc32(crc, reinterpret_cast<const Bytef*>(in.data()), static_cast<uInt>(n));
    item.size += n;
    put({in.data(), n});
  }
  // Stored bytes are their own content, so both sizes are equal; check_layout() refuses a stored
  // entry where they differ.
  item.compressed_size = item.size;
  item.crc = static_cast<std::uint32_t>(crc);
}

void Writer::deflate_into(Entry& item, const std::function<std::size_t(char*, std::size_t)>& read) {
  Deflater d;
  std::string in(kPiece, '\0');
  std::string out(kPiece, '\0');
  uLong crc = crc32(0, nullptr, 0);
  int flush;
  do {
    const std::size_t n = read(in.data(), in.size());
    crc = crc32(crc, reinterpret_cast<const Bytef*>(in.data()), static_cast<uInt>(n));
    item.size += n;
    // An empty read is the end of the source. One more round then runs with Z_FINISH, so that zlib
    // gives out what it still holds; an empty source also gets a valid, short stream.
    flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
    d.z.next_in = reinterpret_cast<Bytef*>(in.data());
    d.z.avail_in = static_cast<uInt>(n);
    // A full output buffer may mean that more is waiting, so deflate is called again until it
    // leaves room. By then it has taken all the input, and the next read may overwrite it.
    do {
      d.z.next_out = reinterpret_cast<Bytef*>(out.data());
      d.z.avail_out = static_cast<uInt>(out.size());
      deflate(&d.z, flush);
      const std::size_t made = out.size() - d.z.avail_out;
      item.compressed_size += made;
      put({out.data(), made});
    } while (d.z.avail_out == 0);
  } while (flush != Z_FINISH);
  item.crc = static_cast<std::uint32_t>(crc);
}

// The reading function keeps its place in `at` and answers 0 once all bytes are handed over, which
// ends add_file().
void Writer::add_bytes(const std::string& name, std::string_view bytes) {
  std::size_t at = 0;
  add_file(name, [&](char* buffer, std::size_t size) {
    const std::size_t n = std::min(size, bytes.size() - at);
    std::memcpy(buffer, bytes.data() + at, n);
    at += n;
    return n;
  });
}

void Writer::finish() {
  // Taken before the directory is put, as this is the offset that the end record must give.
  const std::uint64_t start = flushed_ + buffer_.size();
  std::string dir;
  for (const Entry& item : items_) {
    le32(dir, kCentralSig);
    le16(dir, kMadeByUnix);
    shared_fields(dir, item);
    le16(dir, 0);  // comment
    le16(dir, 0);  // disk
    le16(dir, 0);  // internal attributes
    // Unix modes: what an unpacking tool gives the files, readable by the user alone; and the
    // MS-DOS folder bit.
    le32(dir, item.is_folder() ? (040700u << 16) | 0x10 : (0100600u << 16));
    le32(dir, static_cast<std::uint32_t>(item.local_offset));
    dir += item.name;
  }
  if (start + dir.size() >= kMax32) throw TooLargeError("archive larger than 4 GiB");
  // The end record is appended to the same string, so the directory's size has to be taken first.
  const auto dir_size = static_cast<std::uint32_t>(dir.size());
  le32(dir, kEndSig);
  le16(dir, 0);
  le16(dir, 0);
  le16(dir, static_cast<std::uint16_t>(items_.size()));
  le16(dir, static_cast<std::uint16_t>(items_.size()));
  le32(dir, dir_size);
  le32(dir, static_cast<std::uint32_t>(start));
  le16(dir, 0);
  put(dir);
  flush();
}

// --- reader ----------------------------------------------------------------------------------------

std::string Reader::read_at(std::uint64_t offset, std::size_t size) const {
  // Subtracting from the file's size, rather than adding offset and size, keeps huge values from
  // wrapping round and passing.
  if (offset > file_size_ || size > file_size_ - offset) throw FormatError("entry past the end of the file");
  std::string out(size, '\0');
  std::size_t done = 0;
  // A single read may give fewer bytes than asked for, so reading goes on until the piece is
  // whole.
  while (done < size) {
    const std::size_t n = mb::read_at(fd_, out.data() + done, size - done, offset + done);
    if (n == 0) throw FormatError("file shorter than it was");
    done += static_cast<std::size_t>(n);
  }
  return out;
}

Reader::Reader(int fd) : fd_(fd) {
  file_size_ = file_size(fd_);
  if (file_size_ < kEndSize) throw FormatError("no end of central directory");
  // The end record sits in the last 22 bytes, or before a comment of at most 65,535 bytes.
  const std::uint64_t tail_size = std::min<std::uint64_t>(file_size_, kEndSize + 0xffff);
  const std::string tail = read_at(file_size_ - tail_size, tail_size);
  std::size_t end = std::string::npos;
  // The search runs backwards from the last place where a whole record fits: in a file of 100
  // bytes it starts at 78. The fixed fields read below are thus inside the tail.
  for (std::size_t i = tail.size() - kEndSize + 1; i-- > 0;)
    if (u32(tail, i) == kEndSig) {
      end = i;
      break;
    }
  if (end == std::string::npos) throw FormatError("no end of central directory");
  const std::size_t count = u16(tail, end + 10);
  const std::uint32_t dir_size = u32(tail, end + 12);
  const std::uint32_t dir_offset = u32(tail, end + 16);
  // A field with all bits set is how ZIP says that the real value is in the 64-bit extension.
  if (count == 0xffff || dir_offset == kMax32) throw TooLargeError("zip64 archive");
  if (dir_size > kMaxDirectory) throw FormatError("central directory too large");
  const std::string dir = read_at(dir_offset, dir_size);
  std::size_t at = 0;
  for (std::size_t n = 0; n < count; ++n) {
    if (at + kCentralSize > dir.size() || u32(dir, at) != kCentralSig) throw FormatError("broken central directory");
    const std::size_t name_length = u16(dir, at + 28);
    // The name is followed by extra data and a comment, both of variable length. They are skipped,
    // but must fit inside the directory too.
    const std::size_t skip = name_length + u16(dir, at + 30) + u16(dir, at + 32);
    if (at + kCentralSize + skip > dir.size()) throw FormatError("broken central directory");
    Entry e;
    e.name = dir.substr(at + kCentralSize, name_length);
    e.method = u16(dir, at + 10);
    e.crc = u32(dir, at + 16);
    e.compressed_size = u32(dir, at + 20);
    e.size = u32(dir, at + 24);
    e.local_offset = u32(dir, at + 42);
    if (e.compressed_size == kMax32 || e.size == kMax32 || e.local_offset == kMax32) throw TooLargeError("zip64 entry");
    entries_.push_back(std::move(e));
    at += kCentralSize + skip;
  }
  // Runs after all records are parsed, as it compares the entries with each other and fills in
  // their data_offset.
  check_layout(dir_offset);
}

// Each entry's local header and bytes, [local_offset, data_offset + compressed_size), lie before the
// directory and apart from every other entry's.
void Reader::check_layout(std::uint64_t dir_offset) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
  ranges.reserve(entries_.size());
  for (Entry& e : entries_) {
    if (e.local_offset > dir_offset || dir_offset - e.local_offset < kLocalSize)
      throw FormatError("entry inside the directory: " + e.name);
    const std::string header = read_at(e.local_offset, kLocalSize);
    if (u32(header, 0) != kLocalSig) throw FormatError("no local header: " + e.name);
    // The local header has its own lengths for name and extra data, which may differ from the
    // directory's, so the start of the data is worked out from these.
    e.data_offset = e.local_offset + kLocalSize + u16(header, 26) + u16(header, 28);
    if (e.data_offset > dir_offset || e.compressed_size > dir_offset - e.data_offset)
      throw FormatError("entry past its place: " + e.name);
    // A stored entry's bytes are its content: sizes that differ are a damaged entry, not a large one.
    if (e.method == 0 && e.size != e.compressed_size) throw DamagedError("stored entry whose sizes differ: " + e.name);
    // Ten compressed bytes may declare at most 10,320. The compressed size is below 4 GiB, so the
    // product fits 64 bits.
    if (e.method == 8 && e.size > e.compressed_size * kMaxInflateRatio)
      throw TooLargeError("entry declares more than its data can hold: " + e.name);
    ranges.emplace_back(e.local_offset, e.data_offset + e.compressed_size);
  }
  // Once sorted by start, comparing neighbours is enough: [0, 50) and [50, 90) pass, while a
  // second range from 0 starts before 50 and is refused.
  std::sort(ranges.begin(), ranges.end());
  for (std::size_t i = 1; i < ranges.size(); ++i)
    if (ranges[i].first < ranges[i - 1].second) throw FormatError("entries share their bytes");
}

void Reader::extract(const Entry& e, const std::function<void(const char*, std::size_t)>& out) const {
  std::uint64_t at = e.data_offset;
  // A data_offset below the size of a local header cannot come from check_layout(); this refuses
  // an Entry where it was left at 0.
  if (at < kLocalSize || at > file_size_ || e.compressed_size > file_size_ - at)
    throw FormatError("entry past the end of the file: " + e.name);
  std::uint64_t left = e.compressed_size;
  std::uint64_t written = 0;
  uLong crc = crc32(0, nullptr, 0);
  // `written` never passes e.size, so the subtraction cannot wrap. The check comes before `out` is
  // called, so bytes beyond the declared size are not handed on.
  auto emit = [&](const char* bytes, std::size_t n) {
    // Never more than declared: a size checked against a limit bounds what reaches the disk.
    if (n > e.size - written) throw DamagedError("entry longer than declared: " + e.name);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes), static_cast<uInt>(n));
    written += n;
    out(bytes, n);
  };
  if (e.method == 0) {
    while (left > 0) {
      const std::string piece = read_at(at, static_cast<std::size_t>(std::min<std::uint64_t>(left, kPiece)));
      emit(piece.data(), piece.size());
      at += piece.size();
      left -= piece.size();
    }
  } else if (e.method == 8) {
    Inflater inf;
    std::string input;
    std::string output(kPiece, '\0');
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
      // The input is replaced only once zlib has used it up, because next_in points into that
      // string.
      if (inf.z.avail_in == 0 && left > 0) {
        input = read_at(at, static_cast<std::size_t>(std::min<std::uint64_t>(left, kPiece)));
        at += input.size();
        left -= input.size();
        inf.z.next_in = reinterpret_cast<Bytef*>(input.data());
        inf.z.avail_in = static_cast<uInt>(input.size());
      }
      inf.z.next_out = reinterpret_cast<Bytef*>(output.data());
      inf.z.avail_out = static_cast<uInt>(output.size());
      rc = inflate(&inf.z, Z_NO_FLUSH);
      // Z_BUF_ERROR only says that no progress was possible, so it is left to the check below,
      // which reports a damaged entry.
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
        throw FormatError("cannot inflate " + e.name + ": " + (inf.z.msg ? inf.z.msg : "error"));
      const std::size_t made = output.size() - inf.z.avail_out;
      emit(output.data(), made);
      // With room for output, no progress means the compressed bytes ran out before the end.
      if (rc == Z_BUF_ERROR || (rc != Z_STREAM_END && made == 0 && inf.z.avail_in == 0 && left == 0))
        throw DamagedError("entry shorter than declared: " + e.name);
    }
  } else {
    throw FormatError("unknown compression " + std::to_string(e.method) + ": " + e.name);
  }
  // Reached after the pieces have gone to `out`: a caller must discard what it received when this
  // throws.
  if (written != e.size || static_cast<std::uint32_t>(crc) != e.crc) throw DamagedError("size or CRC differs: " + e.name);
}

}  // namespace mb::zip
