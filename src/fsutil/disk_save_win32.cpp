// A save on Windows: the examination of the destination, which the handle
// keeps, and the methods of fsutil/disk_save.h that save through it.
#include <cstdio>
#include <utility>

#include "fsutil/disk_save.h"
#include "fsutil/disk_win32.h"
#include "fsutil/interruption.h"

namespace strforge::win32 {
namespace {

std::string DirectoryOf(const std::string& path) {
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// What the examination found at a save's path.
class Handle : public SaveHandle {
 public:
  using SaveHandle::SaveHandle;
  ~Handle() override { Close(); }
  void Close() {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
  }
  void Identified(const BY_HANDLE_FILE_INFORMATION& info) { SetExisting(StampOf(info)); }
  void Device() { SetDevice(); }

  save::Found found = save::Found::kNothing;
  // The file found there, opened with the access asked for: others may
  // read it but not write it until the save is done with it.
  HANDLE file = INVALID_HANDLE_VALUE;
};

// Creates a new, empty temporary file in `dir` (which ends with a separator
// or is empty) and puts its name in *temp: from here until it is renamed or
// removed, the one temporary name of the run, recorded for an interruption
// to remove. Shared for deletion, so that it can.
HANDLE CreateTemporary(const std::string& dir, std::string* temp, SysError* error) {
  InterruptionsHeld held;  // made and recorded in one step
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, "~strforge-%lx-%x.tmp",
                  static_cast<unsigned long>(GetCurrentProcessId()), counter++);
    *temp = dir + name;
    HANDLE handle = CreateFileA(temp->c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      RecordTemporary(*temp);
      return handle;
    }
    *error = static_cast<SysError>(GetLastError());
    if (*error != ERROR_FILE_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}

// RenameOver: writes the bytes to a temporary file beside the destination
// and renames it over the destination, which is let go just before. Cannot
// be used where the directory takes no new file.
save::Outcome RenameOver(Handle* h, std::string_view bytes, SysError* error) {
  std::string temp;
  HANDLE handle = CreateTemporary(DirectoryOf(h->path()), &temp, error);
  if (handle == INVALID_HANDLE_VALUE) {
    return *error == ERROR_ACCESS_DENIED ? save::Outcome::kCannotHere : save::Outcome::kFailed;
  }
  bool ok = WriteAll(handle, bytes, error);
  if (!CloseHandle(handle) && ok) {
    *error = static_cast<SysError>(GetLastError());
    ok = false;
  }
  h->Close();
  InterruptionsHeld held;  // renamed or removed, and forgotten, in one step
  if (ok && !MoveFileExA(temp.c_str(), h->path().c_str(), MOVEFILE_REPLACE_EXISTING)) {
    *error = static_cast<SysError>(GetLastError());
    ok = false;
  }
  if (!ok) DeleteFileA(temp.c_str());
  ForgetTemporary();
  return ok ? save::Outcome::kSaved : save::Outcome::kFailed;
}

// Moves the file pointer of `handle` to `at`.
bool Seek(HANDLE handle, LONGLONG at) {
  LARGE_INTEGER position;
  position.QuadPart = at;
  return SetFilePointerEx(handle, position, nullptr, FILE_BEGIN) != 0;
}

// OverwriteInPlace: overwrites the disk file that the examination opened.
// Where the file grows, the new bytes past its old end are written first:
// a file made longer by moving its end may take no space at all (Wine
// leaves a hole), while bytes written take their space, so that a full disk
// fails there with the old contents whole and the file cut back to them.
// Only then do the bytes go over the old ones.
save::Outcome OverwriteInPlace(Handle* h, std::string_view bytes, SysError* error) {
  InterruptionsHeld held;  // an interruption waits for the last byte
  HANDLE handle = std::exchange(h->file, INVALID_HANDLE_VALUE);
  const LONGLONG length = static_cast<LONGLONG>(bytes.size());
  LARGE_INTEGER old_size;
  if (GetFileSizeEx(handle, &old_size) && length > old_size.QuadPart) {
    const size_t head = static_cast<size_t>(old_size.QuadPart);
    if (!Seek(handle, old_size.QuadPart) || !WriteAll(handle, bytes.substr(head), error)) {
      if (*error == 0) *error = static_cast<SysError>(GetLastError());
      // Whatever part of the space was had goes again.
      Seek(handle, old_size.QuadPart);
      SetEndOfFile(handle);
      CloseHandle(handle);
      return save::Outcome::kFailed;
    }
    bytes = bytes.substr(0, head);
  }
  Seek(handle, 0);
  bool ok = WriteAll(handle, bytes, error);
  if (ok && !Seek(handle, length)) ok = false;
  if (ok && !SetEndOfFile(handle)) {
    *error = static_cast<SysError>(GetLastError());
    ok = false;
  }
  if (!CloseHandle(handle) && ok) {
    *error = static_cast<SysError>(GetLastError());
    ok = false;
  }
  return ok ? save::Outcome::kSaved : save::Outcome::kFailed;
}

// WriteInPlace: writes the bytes over what the device that the
// examination opened held, and closes it.
save::Outcome WriteInPlace(Handle* h, std::string_view bytes, SysError* error) {
  HANDLE handle = std::exchange(h->file, INVALID_HANDLE_VALUE);
  SetFilePointer(handle, 0, nullptr, FILE_BEGIN);
  SetEndOfFile(handle);
  bool ok = WriteAll(handle, bytes, error);
  if (!CloseHandle(handle) && ok) {
    *error = static_cast<SysError>(GetLastError());
    ok = false;
  }
  return ok ? save::Outcome::kSaved : save::Outcome::kFailed;
}

}  // namespace

// Opens an existing destination with the access asked for, so that one
// which may not be written fails here untouched. Asking the open itself,
// not the attributes, also finds devices such as NUL, which have none.
std::unique_ptr<SaveHandle> Saves::Examine(const std::string& path, SaveAccess access,
                                           SysError* error) {
  const DWORD desired =
      access == SaveAccess::ReadWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE;
  auto h = std::make_unique<Handle>(path, access);
  h->file = CreateFileA(path.c_str(), desired, kShare, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h->file == INVALID_HANDLE_VALUE) {
    const DWORD reason = GetLastError();
    if (reason == ERROR_FILE_NOT_FOUND) return h;
    *error = static_cast<SysError>(reason);
    return nullptr;
  }
  if (GetFileType(h->file) != FILE_TYPE_DISK) {
    h->found = save::Found::kDeviceOrFifo;
    h->Device();
    return h;
  }
  h->found = save::Found::kRegularFile;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(h->file, &info)) {
    h->Identified(info);
    if (info.nNumberOfLinks > 1) h->found = save::Found::kLinkedFile;
  }
  return h;
}

// Windows has no unnamed files to link in, nor descriptors to find.
bool Saves::Save(SaveHandle& handle, std::string_view bytes, SysError* error) {
  Handle& h = static_cast<Handle&>(handle);
  if (h.existing()) saved_over_.insert(h.existing()->id);
  const save::Plan plan = save::ChooseSave(h.found, /*link_in=*/false);
  return save::FollowPlan(plan, [&](save::Method method, SysError* reason) {
    switch (method) {
      case save::Method::kOverwriteInPlace:
        return OverwriteInPlace(&h, bytes, reason);
      case save::Method::kWriteInPlace:
        return WriteInPlace(&h, bytes, reason);
      case save::Method::kLinkIn:        // not chosen without unnamed files
      case save::Method::kWriteThrough:  // nor without descriptors to find
      case save::Method::kRenameOver:
        break;
    }
    return RenameOver(&h, bytes, reason);
  }, error);
}

}  // namespace strforge::win32
