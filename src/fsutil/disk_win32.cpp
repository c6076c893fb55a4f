// The file services on Windows, through the ANSI Win32 calls.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>

#include "base/write_all.h"
#include "fsutil/disk.h"
#include "fsutil/disk_save.h"
#include "fsutil/interruption.h"

namespace strforge {
namespace {

constexpr DWORD kShare = FILE_SHARE_READ;

FileId IdOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// The size and the last write come with the identity: a stamp costs what
// the identity does.
FileStamp StampOf(const BY_HANDLE_FILE_INFORMATION& info) {
  FileStamp stamp;
  stamp.id = IdOf(info);
  stamp.size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  stamp.modified = static_cast<int64_t>((uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                        info.ftLastWriteTime.dwLowDateTime);
  return stamp;
}

class Win32InputFile : public InputFile {
 public:
  explicit Win32InputFile(HANDLE handle) : handle_(handle) {}
  ~Win32InputFile() override { CloseHandle(handle_); }

  uint64_t Size() override {
    DWORD high = 0;
    DWORD low = GetFileSize(handle_, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return 0;
    return (uint64_t{high} << 32) | low;
  }

  bool Stamp(FileStamp* stamp) override {
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(handle_) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle_, &info)) {
      return false;
    }
    *stamp = StampOf(info);
    return true;
  }

  size_t Read(void* buffer, size_t count, SysError* error) override {
    char* p = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < count) {
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(count - done, 1 << 30));
      DWORD got = 0;
      if (!::ReadFile(handle_, p + done, chunk, &got, nullptr)) {
        // A pipe whose writer has gone ends there; anything else failed.
        const DWORD reason = GetLastError();
        if (reason != ERROR_BROKEN_PIPE && reason != ERROR_HANDLE_EOF) {
          *error = static_cast<SysError>(reason);
        }
        break;
      }
      if (got == 0) break;
      done += got;
    }
    return done;
  }

 private:
  HANDLE handle_;
};

bool WriteAll(HANDLE handle, std::string_view bytes, SysError* error) {
  int failed = strforge::WriteAll(reinterpret_cast<Descriptor>(handle), bytes);
  if (failed != 0) *error = failed == kNothingWritten ? ERROR_DISK_FULL : failed;
  return failed == 0;
}

std::string DirectoryOf(const std::string& path) {
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// What stands at a save's path.
struct Destination {
  Destination() = default;
  Destination(const Destination&) = delete;
  Destination& operator=(const Destination&) = delete;
  ~Destination() { Close(); }
  void Close() {
    if (existing != INVALID_HANDLE_VALUE) CloseHandle(existing);
    existing = INVALID_HANDLE_VALUE;
  }

  save::Found found = save::Found::kNothing;
  std::string target;  // the name the bytes go to: the path as it is
  // The file found there, opened with the access asked for: others may
  // read it but not write it until the save is done with it.
  HANDLE existing = INVALID_HANDLE_VALUE;
  // A disk file's identity, when it could be had.
  bool identified = false;
  FileId id;
};

// The first step of a save: opens an existing destination with the access asked for, so that
// one which may not be written fails here untouched. Asking the open
// itself, not the attributes, also finds devices such as NUL, which have
// none. False, with the reason, for what no way can save to.
bool ExamineDestination(const std::string& path, SaveAccess access, Destination* d,
                        SysError* error) {
  const DWORD desired = access == SaveAccess::ReadWrite
                            ? GENERIC_READ | GENERIC_WRITE
                            : GENERIC_WRITE;
  d->target = path;
  d->existing = CreateFileA(path.c_str(), desired, kShare, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (d->existing == INVALID_HANDLE_VALUE) {
    const DWORD reason = GetLastError();
    if (reason == ERROR_FILE_NOT_FOUND) return true;
    *error = static_cast<SysError>(reason);
    return false;
  }
  if (GetFileType(d->existing) != FILE_TYPE_DISK) {
    d->found = save::Found::kDeviceOrFifo;
    return true;
  }
  d->found = save::Found::kRegularFile;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(d->existing, &info)) {
    d->identified = true;
    d->id = IdOf(info);
    if (info.nNumberOfLinks > 1) d->found = save::Found::kLinkedFile;
  }
  return true;
}

// Creates a new, empty temporary file in `dir` (which ends with a separator
// or is empty) and puts its name in *temp: from here until CommitTemporary
// or DiscardTemporary, the one temporary name of the run, recorded for an
// interruption to remove. Shared for deletion, so that it can.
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

// Renames the whole temporary file over the destination.
bool CommitTemporary(const std::string& temp, const std::string& target, SysError* error) {
  if (MoveFileExA(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  *error = static_cast<SysError>(GetLastError());
  return false;
}

void DiscardTemporary(const std::string& temp) { DeleteFileA(temp.c_str()); }

// RenameOver: writes the bytes to a temporary file beside the destination
// and renames it over the destination, which is let go just before. Not
// here when the directory takes no new file.
save::Outcome RenameOver(Destination* d, std::string_view bytes, SysError* error) {
  std::string temp;
  HANDLE handle = CreateTemporary(DirectoryOf(d->target), &temp, error);
  if (handle == INVALID_HANDLE_VALUE) {
    return *error == ERROR_ACCESS_DENIED ? save::Outcome::kNotHere : save::Outcome::kFailed;
  }
  bool ok = WriteAll(handle, bytes, error);
  if (!CloseHandle(handle) && ok) {
    *error = static_cast<SysError>(GetLastError());
    ok = false;
  }
  d->Close();
  InterruptionsHeld held;  // renamed or removed, and forgotten, in one step
  if (ok && !CommitTemporary(temp, d->target, error)) ok = false;
  if (!ok) DiscardTemporary(temp);
  ForgetTemporary();
  return ok ? save::Outcome::kSaved : save::Outcome::kFailed;
}

// OverwriteReserved: overwrites the disk file that ExamineDestination
// opened. The file is first made as long as the new bytes, which takes the
// room for them before any old byte is touched, so that a full disk fails
// with the old contents whole; only then do the bytes go over them.
save::Outcome OverwriteReserved(Destination* d, std::string_view bytes, SysError* error) {
  InterruptionsHeld held;  // an interruption waits for the last byte
  HANDLE handle = std::exchange(d->existing, INVALID_HANDLE_VALUE);
  LARGE_INTEGER old_size, length, start;
  length.QuadPart = static_cast<LONGLONG>(bytes.size());
  start.QuadPart = 0;
  if (GetFileSizeEx(handle, &old_size) && length.QuadPart > old_size.QuadPart &&
      (!SetFilePointerEx(handle, length, nullptr, FILE_BEGIN) || !SetEndOfFile(handle))) {
    *error = static_cast<SysError>(GetLastError());
    // Whatever part of the room was had goes again.
    SetFilePointerEx(handle, old_size, nullptr, FILE_BEGIN);
    SetEndOfFile(handle);
    CloseHandle(handle);
    return save::Outcome::kFailed;
  }
  SetFilePointerEx(handle, start, nullptr, FILE_BEGIN);
  bool ok = WriteAll(handle, bytes, error);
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

// WriteInPlace: writes the bytes over what the device that
// ExamineDestination opened held, and closes it.
save::Outcome WriteInPlace(Destination* d, std::string_view bytes, SysError* error) {
  HANDLE handle = std::exchange(d->existing, INVALID_HANDLE_VALUE);
  SetFilePointer(handle, 0, nullptr, FILE_BEGIN);
  SetEndOfFile(handle);
  bool ok = WriteAll(handle, bytes, error);
  if (!CloseHandle(handle) && ok) {
    *error = static_cast<SysError>(GetLastError());
    ok = false;
  }
  return ok ? save::Outcome::kSaved : save::Outcome::kFailed;
}

class Win32Disk : public Disk {
 public:
  bool FileExists(const std::string& path) override {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  }

  bool DirectoryExists(const std::string& path) override {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_DIRECTORY);
  }

  bool MakeDirectory(const std::string& path, SysError* error) override {
    if (CreateDirectoryA(path.c_str(), nullptr)) return true;
    *error = static_cast<SysError>(GetLastError());
    return false;
  }

  std::string CurrentDirectory() override {
    char buffer[261];
    DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
    if (length == 0 || length >= sizeof buffer) return std::string();
    return std::string(buffer, length);
  }

  bool ListDirectory(const std::string& dir, std::vector<DirEntry>* entries,
                     SysError* error) override {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((dir + "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
      *error = static_cast<SysError>(GetLastError());
      return false;
    }
    do {
      entries->push_back(
          {data.cFileName, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return true;
  }

  // The ANSI calls take MAX_PATH bytes with the NUL.
  size_t PathLimit() override { return MAX_PATH - 1; }

  bool DirectoryIdentity(const std::string& path, FileId* id) override {
    return FileIdentity(path, id);
  }

  // Opened for no access, as a directory may be, so that only the file's
  // information is read.
  bool FileIdentity(const std::string& path, FileId* id) override {
    HANDLE handle = CreateFileA(path.c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    bool ok = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (!ok) return false;
    *id = IdOf(info);
    return true;
  }

  std::unique_ptr<InputFile> OpenForRead(const std::string& path,
                                         SysError* error) override {
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, kShare, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      *error = static_cast<SysError>(GetLastError());
      return nullptr;
    }
    return std::make_unique<Win32InputFile>(handle);
  }

  // The steps and the table at the top of disk.h. Windows has no unnamed
  // files to link in.
  bool ReplaceFile(const std::string& path, std::string_view bytes, SaveAccess access,
                   SysError* error, SaveGuard* guard) override {
    Destination d;
    if (!ExamineDestination(path, access, &d, error)) return false;
    if (d.identified) {
      if (guard && !guard->MayWrite(d.id)) return false;
      saved_over_.insert(d.id);
    }
    const save::Plan plan = save::ChooseSave(d.found, /*link_in=*/false);
    const bool saved = save::FollowPlan(plan, [&](save::Way way, SysError* reason) {
      switch (way) {
        case save::Way::kOverwriteReserved:
          return OverwriteReserved(&d, bytes, reason);
        case save::Way::kWriteInPlace:
          return WriteInPlace(&d, bytes, reason);
        case save::Way::kLinkIn:        // not chosen without unnamed files
        case save::Way::kWriteThrough:  // nor without descriptors to find
        case save::Way::kRenameOver:
          break;
      }
      return RenameOver(&d, bytes, reason);
    }, error);
    if (saved && guard && d.found != save::Found::kDeviceOrFifo) guard->Wrote();
    return saved;
  }

  bool RegularFileStamp(const std::string& path, FileStamp* stamp) override {
    // No access asked: only the file's information is read. A link is
    // opened as itself, and then refused.
    HANDLE handle = CreateFileA(path.c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    bool ok = GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
              !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    CloseHandle(handle);
    if (!ok) return false;
    *stamp = StampOf(info);
    return true;
  }

  bool SavedOver(const FileId& id) override { return saved_over_.count(id) != 0; }

  // Windows has no unnamed file to give a name later: every save is made
  // in its turn.
  std::unique_ptr<PreparedSave> PrepareSave(const std::string&, std::string_view) override {
    return nullptr;
  }

  std::string ErrorText(SysError error) override {
    char buffer[256];
    DWORD length = FormatMessageA(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(error), 0, buffer, sizeof buffer, nullptr);
    while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r' ||
                          buffer[length - 1] == '.' || buffer[length - 1] == ' ')) {
      --length;
    }
    if (length == 0) return "error " + std::to_string(error);
    return std::string(buffer, length);
  }

 private:
  // The regular files that saves set out to replace or overwrite, by volume
  // and index.
  std::set<FileId> saved_over_;
};

}  // namespace

Disk& RealDisk() {
  static Win32Disk disk;
  return disk;
}

std::unique_ptr<Disk> NewRealDisk() { return std::make_unique<Win32Disk>(); }

}  // namespace strforge
