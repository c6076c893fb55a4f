// What the files of the Windows disk share: disk_win32.cpp answers the
// queries and opens files for reading, disk_save_win32.cpp examines a
// destination and saves through the handle.
#pragma once

#include <windows.h>

#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "fsutil/disk.h"

namespace strforge::win32 {

// Others may read a file the tool has open, but not write it.
constexpr DWORD kShare = FILE_SHARE_READ;

FileId IdOf(const BY_HANDLE_FILE_INFORMATION& info);
FileStamp StampOf(const BY_HANDLE_FILE_INFORMATION& info);

// Writes every byte through the tool's one writer (base/write_all.h); a
// write that takes nothing fails as a full disk does (ERROR_DISK_FULL).
bool WriteAll(HANDLE handle, std::string_view bytes, SysError* error);

// The saves of one disk, and what they set out to overwrite.
class Saves {
 public:
  std::unique_ptr<SaveHandle> Examine(const std::string& path, SaveAccess access,
                                      SysError* error);
  bool Save(SaveHandle& handle, std::string_view bytes, SysError* error);
  bool SavedOver(const FileId& id) const { return saved_over_.count(id) != 0; }

 private:
  // The regular files that saves set out to replace or overwrite.
  std::set<FileId> saved_over_;
};

}  // namespace strforge::win32
