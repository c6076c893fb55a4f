// A stream (a pipe, a device) read through a copy of what it gave, so that
// it can be read again from its first byte as a file is rewound. The copy
// goes into an unnamed temporary file, made only once the caller lets go of
// the bytes it holds; where no such file can be made the caller keeps them,
// and where the copy cannot go on (the disk full) the rest is held here.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "fsutil/disk.h"

namespace strforge {

class TxtStreamCopy : public InputFile {
 public:
  explicit TxtStreamCopy(InputFile& stream) : stream_(stream) {}
  ~TxtStreamCopy() override;
  TxtStreamCopy(const TxtStreamCopy&) = delete;
  TxtStreamCopy& operator=(const TxtStreamCopy&) = delete;

  // Starts the copy with every byte the stream gave so far; false, with no
  // copy, where no temporary file can take them.
  bool Begin(std::string_view so_far);

  uint64_t Size() override { return stream_.Size(); }
  bool HasSize() override { return false; }
  size_t Read(void* buffer, size_t count, SysError* error) override;
  // Reads what the copy holds again, then the stream on; false without a
  // copy. The bytes given again are not copied twice.
  bool Rewind() override;
  bool Stamp(FileStamp* stamp) override { return stream_.Stamp(stamp); }

 private:
  void Keep(const char* bytes, size_t count);

  InputFile& stream_;
  std::FILE* copy_ = nullptr;
  bool copying_ = false;
  uint64_t in_copy_ = 0;  // bytes the temporary file holds whole
  std::string held_;      // bytes after those, where it could take no more
  // Once rewound: what is still to be given again from each.
  uint64_t copy_left_ = 0;
  size_t held_at_ = 0;
};

}  // namespace strforge
