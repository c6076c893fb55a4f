/*
 * Reads a stream while Keep files each new chunk in an unbuffered temporary file, or in held_ once
 * a write falls short. After Rewind, Read drains the file, then held_, then the stream, and one
 * call can cross all three. Rewind needs a Begin that succeeded.
 */
#include "tbl/txt_stream_copy.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace strforge {

TxtStreamCopy::~TxtStreamCopy() {
  if (copy_) std::fclose(copy_);
}

bool TxtStreamCopy::Begin(std::string_view so_far) {
  copy_ = std::tmpfile();
  if (!copy_) return false;
  // Unbuffered, so that a write that fails says which bytes the file holds.
  std::setvbuf(copy_, nullptr, _IONBF, 0);
  if (std::fwrite(so_far.data(), 1, so_far.size(), copy_) != so_far.size()) {
    std::fclose(copy_);
    copy_ = nullptr;
    return false;
  }
  in_copy_ = so_far.size();
  copying_ = true;
  return true;
}

void TxtStreamCopy::Keep(const char* bytes, size_t count) {
  if (count == 0) return;
  // Once held_ has bytes, later chunks must queue behind them to stay in order. A short write
  // leaves in_copy_ alone, so its stray bytes are not given back and the whole chunk goes to
  // held_.
  if (held_.empty() && std::fwrite(bytes, 1, count, copy_) == count) {
    in_copy_ += count;
    return;
  }
  // The temporary file took no more: the rest is held.
  held_.append(bytes, count);
}

size_t TxtStreamCopy::Read(void* buffer, size_t count, SysError* error) {
  char* into = static_cast<char*>(buffer);
  size_t got = 0;
  if (copy_left_ > 0) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(count, copy_left_));
    errno = 0;
    got = std::fread(into, 1, want, copy_);
    copy_left_ -= got;
    // The file was counted to hold these bytes, so running short is an error even with errno at
    // zero.
    if (got < want) {
      *error = errno != 0 ? errno : EIO;
      return got;
    }
  }
  if (got < count && held_at_ < held_.size()) {
    const size_t n = std::min(count - got, held_.size() - held_at_);
    std::memcpy(into + got, held_.data() + held_at_, n);
    held_at_ += n;
    got += n;
  }
  if (got == count) return got;
  const size_t came = stream_.Read(into + got, count - got, error);
  if (copying_) Keep(into + got, came);
  return got + came;
}

bool TxtStreamCopy::Rewind() {
  if (!copy_) return false;
  std::rewind(copy_);
  copying_ = false;
  copy_left_ = in_copy_;
  held_at_ = 0;
  return true;
}

}  // namespace strforge
