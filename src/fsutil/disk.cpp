/*
 * The default two-step save examines nothing: the handle only carries the path and access over to
 * SaveNamed.
 */
#include "fsutil/disk.h"

namespace strforge {

std::unique_ptr<SaveHandle> Disk::ExamineDestination(const std::string& path,
                                                     SaveAccess access, SysError* /*error*/,
                                                     PreparedSave* /*prepared*/) {
  // Never null and *error stays untouched, so a bad destination fails only in Save.
  return std::make_unique<SaveHandle>(path, access);
}

bool Disk::Save(SaveHandle& handle, std::string_view bytes, SysError* error) {
  return SaveNamed(handle.path(), bytes, handle.access(), error);
}

}  // namespace strforge
