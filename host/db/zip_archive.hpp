#pragma once
// The ZIP container of the backup archives, streamed: a writer that adds entries to an open file
// piece by piece, and a reader that lists the central directory and inflates one entry at a time
// into a file, checking its declared size and CRC on the way. Only what backups need: methods
// stored (0) and deflate (8), no encryption, no ZIP64 (at most 65,535 entries and 4 GiB), which
// keeps every archive readable by the earlier versions' reader.
#include <cstdint>
#include <ctime>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mb::zip {

// The file is not a ZIP archive this reader can follow (no directory, a broken header, an entry
// that reaches past the end, a method it does not know).
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An entry whose bytes do not match what the directory declares (size or CRC): a damaged archive.
class DamagedError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Too large for an archive without the 64-bit extension.
class TooLargeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How an entry's bytes are kept: as they are (what is compressed already, such as photos, gains
// nothing from deflating and costs its time) or deflated.
enum class Method : std::uint16_t { Stored = 0, Deflated = 8 };

struct Entry {
  std::string name;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t size = 0;
  std::uint64_t local_offset = 0;
  std::uint64_t data_offset = 0;  // where its bytes start, after the local header (read by Reader)
  bool is_folder() const { return !name.empty() && name.back() == '/'; }
};

class Writer {
 public:
  // Writes the archive from the start of the file open on `fd` (not owned, open for writing and
  // seekable: a local header gets its sizes and CRC once its data has gone). Entries are dated
  // `when`, in local time.
  Writer(int fd, std::time_t when);

  void add_folder(const std::string& name);
  // Adds what `read` gives until it gives nothing, deflated at level 6 or stored as it is; `read`
  // fills the buffer and answers how many bytes it put there.
  void add_file(const std::string& name, const std::function<std::size_t(char* buffer, std::size_t size)>& read,
                Method method = Method::Deflated);
  void add_bytes(const std::string& name, std::string_view bytes);
  // Writes the central directory and the end record, and what is still buffered. Throws
  // TooLargeError past the limits above; std::system_error when the file cannot be written.
  void finish();

 private:
  void put(std::string_view bytes);
  void flush();
  // The fields a local header and the directory share, from the version needed to the sizes.
  void shared_fields(std::string& out, const Entry& entry) const;
  void begin(Entry& entry);
  void end(const Entry& entry);
  void deflate_into(Entry& entry, const std::function<std::size_t(char*, std::size_t)>& read);
  void store_into(Entry& entry, const std::function<std::size_t(char*, std::size_t)>& read);

  int fd_;
  std::uint16_t dos_time_ = 0;
  std::uint16_t dos_date_ = 0;
  std::string buffer_;
  std::uint64_t flushed_ = 0;  // bytes of the archive already in the file
  std::vector<Entry> items_;
};

class Reader {
 public:
  // Reads the central directory of the archive open on `fd` (not owned) and the local header of
  // every entry. Throws FormatError, or TooLargeError for an archive that needs the 64-bit
  // extension. Also refused, since no writer makes them: entries whose bytes overlap or are shared
  // (one small stream named by many entries, each unpacked in full) or reach into the directory,
  // as FormatError; entries that declare more bytes than their data can inflate to, as
  // TooLargeError; a stored entry whose size is not that of its bytes, as DamagedError. So what
  // the entries declare, which bounds what is unpacked, is itself bounded by the file's size.
  explicit Reader(int fd);
  const std::vector<Entry>& entries() const { return entries_; }
  // Writes the entry's bytes to `out`, in pieces. It never writes more than the declared size and
  // throws DamagedError when the bytes end short of it or their CRC differs; FormatError when the
  // entry cannot be followed.
  void extract(const Entry& entry, const std::function<void(const char* bytes, std::size_t size)>& out) const;

 private:
  std::string read_at(std::uint64_t offset, std::size_t size) const;
  void check_layout(std::uint64_t dir_offset);
  int fd_;
  std::uint64_t file_size_ = 0;
  std::vector<Entry> entries_;
};

}  // namespace mb::zip
