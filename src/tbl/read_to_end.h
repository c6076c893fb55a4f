// A source without a size to go by (a pipe, a FIFO, a device: one whose
// InputFile::HasSize is false) is read to its end first, as any reader of
// a stream reads it; the load then goes by the size of what it gave.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "fsutil/disk.h"

namespace strforge {

// Whether the reading may stop after the bytes that came so far, the new
// ones from `from` on, because the load needs nothing after them.
using EnoughRead = std::function<bool(std::string_view bytes, size_t from)>;

// Reads `file` to its end, or until `enough` says so, keeping at most the
// first `keep` bytes and counting the rest. The result reads those bytes
// and gives as its size every byte that came. Null when a read failed,
// with the reason in *error and the count of the bytes that came in
// *read.
std::unique_ptr<InputFile> ReadToEnd(InputFile& file, size_t keep, const EnoughRead& enough,
                                     SysError* error, uint64_t* read);

}  // namespace strforge
