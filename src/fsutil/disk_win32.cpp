// The file services on Windows, through the ANSI Win32 calls.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>

#include "fsutil/disk.h"
#include "fsutil/interruption.h"

namespace strforge {
namespace {

constexpr DWORD kShare = FILE_SHARE_READ;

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

  size_t Read(void* buffer, size_t count) override {
    char* p = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < count) {
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(count - done, 1 << 30));
      DWORD got = 0;
      if (!::ReadFile(handle_, p + done, chunk, &got, nullptr) || got == 0) break;
      done += got;
    }
    return done;
  }

 private:
  HANDLE handle_;
};

bool WriteAll(HANDLE handle, std::string_view bytes, SysError* error) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 30));
    DWORD written = 0;
    if (!::WriteFile(handle, bytes.data() + done, chunk, &written, nullptr)) {
      *error = static_cast<SysError>(GetLastError());
      return false;
    }
    if (written == 0) {
      *error = ERROR_DISK_FULL;
      return false;
    }
    done += written;
  }
  return true;
}

// Writes the bytes over what the open file held, and closes it.
bool WriteInPlace(HANDLE handle, std::string_view bytes, SysError* error) {
  SetFilePointer(handle, 0, nullptr, FILE_BEGIN);
  SetEndOfFile(handle);
  bool ok = WriteAll(handle, bytes, error);
  if (!CloseHandle(handle) && ok) {
    *error = static_cast<SysError>(GetLastError());
    ok = false;
  }
  return ok;
}

// Overwrites an existing disk file where no temporary file can be made
// beside it. The file is first made as long as the new bytes, which takes
// the room for them before any old byte is touched, so that a full disk
// fails with the old contents whole; only then do the bytes go over them.
bool OverwriteInPlace(HANDLE handle, std::string_view bytes, SysError* error) {
  InterruptionsHeld held;  // an interruption waits for the last byte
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
    return false;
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
  return ok;
}

std::string DirectoryOf(const std::string& path) {
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// Creates a new, empty temporary file beside `path`, recorded as the live
// one. Shared for deletion, so that an interruption can remove it.
HANDLE CreateTemporary(const std::string& path, std::string* temp, SysError* error) {
  InterruptionsHeld held;
  static unsigned counter = 0;
  const std::string dir = DirectoryOf(path);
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

  bool MakeDirectory(const std::string& path) override {
    return CreateDirectoryA(path.c_str(), nullptr) != 0;
  }

  std::string CurrentDirectory() override {
    char buffer[261];
    DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
    if (length == 0 || length >= sizeof buffer) return std::string();
    return std::string(buffer, length);
  }

  bool ListDirectory(const std::string& dir,
                     std::vector<DirEntry>* entries) override {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((dir + "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return false;
    do {
      entries->push_back(
          {data.cFileName, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return true;
  }

  bool DirectoryIdentity(const std::string& path, FileId* id) override {
    HANDLE handle = CreateFileA(path.c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    bool ok = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (!ok) return false;
    id->volume = info.dwVolumeSerialNumber;
    id->index = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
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

  bool ReplaceFile(const std::string& path, std::string_view bytes,
                   SaveAccess access, SysError* error) override {
    const DWORD desired = access == SaveAccess::ReadWrite
                              ? GENERIC_READ | GENERIC_WRITE
                              : GENERIC_WRITE;
    // An existing destination must open with the access asked for, or it
    // stays untouched; while we work, others may read it but not write it.
    // Asking the open itself, not the attributes, also finds devices such
    // as NUL, which have none.
    HANDLE existing = CreateFileA(path.c_str(), desired, kShare, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
      const DWORD reason = GetLastError();
      if (reason != ERROR_FILE_NOT_FOUND) {
        *error = static_cast<SysError>(reason);
        return false;
      }
    } else if (GetFileType(existing) != FILE_TYPE_DISK) {
      // A device is written in place, never replaced.
      return WriteInPlace(existing, bytes, error);
    } else {
      BY_HANDLE_FILE_INFORMATION info;
      if (GetFileInformationByHandle(existing, &info)) {
        saved_over_.insert({info.dwVolumeSerialNumber,
                            (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow});
      }
    }
    std::string temp;
    HANDLE handle = CreateTemporary(path, &temp, error);
    if (handle == INVALID_HANDLE_VALUE) {
      if (existing != INVALID_HANDLE_VALUE && *error == ERROR_ACCESS_DENIED) {
        // The directory takes no new file, but the file itself may be
        // written: overwriting it in place is the only way to save there.
        return OverwriteInPlace(existing, bytes, error);
      }
      if (existing != INVALID_HANDLE_VALUE) CloseHandle(existing);
      return false;
    }
    bool ok = WriteAll(handle, bytes, error);
    if (!CloseHandle(handle) && ok) {
      *error = static_cast<SysError>(GetLastError());
      ok = false;
    }
    if (existing != INVALID_HANDLE_VALUE) CloseHandle(existing);
    InterruptionsHeld held;  // renamed or removed, and forgotten, in one step
    if (ok && !MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      *error = static_cast<SysError>(GetLastError());
      ok = false;
    }
    if (!ok) DeleteFileA(temp.c_str());
    ForgetTemporary();
    return ok;
  }

  bool RegularFileIdentity(const std::string& path, FileId* id) override {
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
    id->volume = info.dwVolumeSerialNumber;
    id->index = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    return true;
  }

  bool SavedOver(const FileId& id) override {
    return saved_over_.count({id.volume, id.index}) != 0;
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
  // The regular files that saves replaced or overwrote, by volume and index.
  std::set<std::pair<uint64_t, uint64_t>> saved_over_;
};

}  // namespace

Disk& RealDisk() {
  static Win32Disk disk;
  return disk;
}

}  // namespace strforge
