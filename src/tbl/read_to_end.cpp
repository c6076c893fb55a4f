#include "tbl/read_to_end.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace strforge {
namespace {

constexpr size_t kFirstPiece = size_t{64} << 10;
constexpr size_t kLargestPiece = size_t{16} << 20;

// The bytes that came, and how many came in all.
class ReadBytes : public InputFile {
 public:
  ReadBytes(std::string bytes, uint64_t size) : bytes_(std::move(bytes)), size_(size) {}

  uint64_t Size() override { return size_; }

  size_t Read(void* buffer, size_t count, SysError* /*error*/) override {
    const size_t n = std::min(count, bytes_.size() - at_);
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  const std::string bytes_;
  const uint64_t size_;
  size_t at_ = 0;
};

}  // namespace

std::unique_ptr<InputFile> ReadToEnd(InputFile& file, size_t keep, const EnoughRead& enough,
                                     SysError* error, uint64_t* read) {
  std::string bytes;
  std::string past;  // room for the bytes after the first `keep`, which are only counted
  uint64_t total = 0;
  size_t piece = kFirstPiece;
  for (;;) {
    const size_t from = bytes.size();
    char* into;
    if (from < keep) {
      piece = std::min(piece, keep - from);
      bytes.resize(from + piece);
      into = bytes.data() + from;
    } else {
      past.resize(piece);
      into = past.data();
    }
    SysError reason = 0;
    const size_t got = file.Read(into, piece, &reason);
    total += got;
    if (from < keep) bytes.resize(from + got);
    if (reason != 0) {
      *error = reason;
      *read = total;
      return nullptr;
    }
    // Fewer bytes than asked, and no reason: the end.
    if (got < piece || (from < keep && enough(bytes, from))) break;
    piece = std::min(2 * piece, kLargestPiece);
  }
  return std::make_unique<ReadBytes>(std::move(bytes), total);
}

}  // namespace strforge
