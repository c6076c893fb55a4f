// The file services on Windows, through the ANSI Win32 calls: the queries
// and reading. A save's examination and methods are in disk_save_win32.cpp.
#include <algorithm>
#include <utility>

#include "base/write_all.h"
#include "fsutil/disk_win32.h"

namespace strforge {
namespace win32 {



// Widening each high half before the shift matters: a 32-bit value can't be shifted by 32. High 1
// and low 2 give 0x100000002. The volume serial belongs in the identity because a file index is
// unique only within its volume.
FileId IdOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// The size and the last write come with the identity: a stamp costs what
// the identity does.
FileStamp StampOf(const BY_HANDLE_FILE_INFORMATION& info) {
  FileStamp stamp;
  stamp.id = IdOf(info);
  stamp.size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  // The two halves of the FILETIME are joined unsigned, then stored as signed, still in its own
  // 100-nanosecond ticks.
  stamp.modified = static_cast<int64_t>((uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                        info.ftLastWriteTime.dwLowDateTime);
  return stamp;
}

namespace {

// Owns the handle it is given: the destructor closes it, so whoever constructs one must pass a
// valid handle and not close it too.
class Win32InputFile : public InputFile {
 public:
  explicit Win32InputFile(HANDLE handle) : handle_(handle) {}
  ~Win32InputFile() override { CloseHandle(handle_); }

  uint64_t Size() override {
    DWORD high = 0;
    DWORD low = GetFileSize(handle_, &high);
    // 0xFFFFFFFF is also the true low half of some sizes, such as 4 GiB less one byte, so only the
    // last error tells a failure from a size. A failure reads as 0.
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return 0;
    return (uint64_t{high} << 32) | low;
  }
  // A pipe or a character device (CON, NUL) has no size that its reads keep to.
  bool HasSize() override { return GetFileType(handle_) == FILE_TYPE_DISK; }

  bool Stamp(FileStamp* stamp) override {
    BY_HANDLE_FILE_INFORMATION info;
    // The type is asked first, so a pipe or device gets no stamp. On false, *stamp is left as it
    // was.
    if (GetFileType(handle_) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle_, &info)) {
      return false;
    }
    *stamp = StampOf(info);
    return true;
  }

  // Loops until count bytes are in or the input ends, since one read of a pipe may bring fewer
  // than asked. A short result alone is no failure: *error is written only for a real one, and the
  // bytes read before it are still counted.
  size_t Read(void* buffer, size_t count, SysError* error) override {
    char* p = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < count) {
      // A chunk must fit a DWORD, whatever size_t holds: a count of 3 GiB goes as three requests
      // of at most 1 GiB.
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

  // Only a disk file can go back to its start; for a pipe or a console this is false and the
  // position is untouched.
  bool Rewind() override {
    return GetFileType(handle_) == FILE_TYPE_DISK &&
           SetFilePointerEx(handle_, LARGE_INTEGER{}, nullptr, FILE_BEGIN);
  }

 private:
  HANDLE handle_;
};

}  // namespace

bool WriteAll(HANDLE handle, std::string_view bytes, SysError* error) {
  // The qualified name reaches the shared writer; unqualified, the call would find this
  // namespace's own WriteAll.
  int failed = strforge::WriteAll(reinterpret_cast<Descriptor>(handle), bytes);
  if (failed != 0) *error = failed == kNothingWritten ? ERROR_DISK_FULL : failed;
  return failed == 0;
}

namespace {

class Win32Disk : public Disk {
 public:
  bool FileExists(const std::string& path) override {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  }

  bool DirectoryExists(const std::string& path) override {
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so without the first test
    // a missing path would pass for a directory.
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_DIRECTORY);
  }

  bool MakeDirectory(const std::string& path, SysError* error) override {
    // Makes the last part of the path only, and fails if it already exists; ForceDirectories makes
    // the parents first and checks again after a failure.
    if (CreateDirectoryA(path.c_str(), nullptr)) return true;
    *error = static_cast<SysError>(GetLastError());
    return false;
  }

  std::string CurrentDirectory() override {
    char buffer[261];
    DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
    // When the buffer is too small the call returns the size it needs, not a length, so such a
    // result must not be used to read the buffer. Both cases give an empty string, which
    // WorkDirectory turns into ".".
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
    // FindFirstFileA has already filled in the first entry, hence the test at the end. Entries are
    // added to what the vector holds, "." and ".." among them.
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

  bool FileIdentity(const std::string& path, FileId* id) override {
    FileStamp stamp;
    if (!StampOf(path, &stamp)) return false;
    *id = stamp.id;
    return true;
  }

  std::unique_ptr<InputFile> OpenForRead(const std::string& path,
                                         SysError* error) override {
    // With kShare the open fails while another program has the file open for writing. A directory
    // fails too, as the flag that CreateFileA needs for one is not given.
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, kShare, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      *error = static_cast<SysError>(GetLastError());
      return nullptr;
    }
    return std::make_unique<Win32InputFile>(handle);
  }

  std::unique_ptr<SaveHandle> ExamineDestination(const std::string& path, SaveAccess access,
                                                 SysError* error, PreparedSave*) override {
    return saves_.Examine(path, access, error);
  }

  bool Save(SaveHandle& handle, std::string_view bytes, SysError* error) override {
    return saves_.Save(handle, bytes, error);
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
    // The order counts: info is filled only once GetFileInformationByHandle has succeeded, and its
    // attributes are read after that.
    bool ok = GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
              !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    CloseHandle(handle);
    // The stamp is written only on success. The call below needs its namespace, as the member
    // StampOf hides the free function.
    if (!ok) return false;
    *stamp = win32::StampOf(info);
    return true;
  }

  // Opened for no access, as a directory may be, so that only the file's
  // information is read.
  bool StampOf(const std::string& path, FileStamp* stamp) override {
    // Without FILE_FLAG_OPEN_REPARSE_POINT a link is followed, so the stamp is its target's,
    // unlike in RegularFileStamp. FILE_FLAG_BACKUP_SEMANTICS is what lets DirectoryIdentity come
    // through here.
    HANDLE handle = CreateFileA(path.c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    bool ok = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (!ok) return false;
    *stamp = win32::StampOf(info);
    return true;
  }

  bool SavedOver(const FileId& id) override { return saves_.SavedOver(id); }

  // Windows has no unnamed file to give a name later: every save is made
  // in order, and PrepareSave prepares nothing.

  bool ShortOfResources(SysError error) const override {
    return error == ERROR_TOO_MANY_OPEN_FILES || error == ERROR_NOT_ENOUGH_MEMORY ||
           error == ERROR_OUTOFMEMORY || error == ERROR_NO_SYSTEM_RESOURCES;
  }

  std::string ErrorText(SysError error) override {
    char buffer[256];
    // System messages may hold inserts such as %1, and no arguments are passed for them, so they
    // must be left unexpanded.
    DWORD length = FormatMessageA(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(error), 0, buffer, sizeof buffer, nullptr);
    // Messages end in a full stop and a line break: "Access is denied.\r\n" becomes "Access is
    // denied". When nothing is left, or no text was found, the number stands in, as in "error
    // 1234".
    while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r' ||
                          buffer[length - 1] == '.' || buffer[length - 1] == ' ')) {
      --length;
    }
    if (length == 0) return "error " + std::to_string(error);
    return std::string(buffer, length);
  }

 private:
  // Examine, Save and SavedOver must all go to this one object, as it holds the record of what was
  // overwritten.
  Saves saves_;
};

}  // namespace
}  // namespace win32

Disk& RealDisk() {
  // Built at the first call and shared by every caller, its record of overwritten files included.
  static win32::Win32Disk disk;
  return disk;
}

// A disk apart from RealDisk: its record of overwritten files starts empty, and the caller owns
// it.
std::unique_ptr<Disk> NewRealDisk() { return std::make_unique<win32::Win32Disk>(); }

}  // namespace strforge
