// A Disk that keeps its files in memory, so that the table's file forms can
// be timed without the file system.
#pragma once

#include <cstring>
#include <map>
#include <string>

#include "fsutil/disk.h"

namespace strforge::bench {

// Paths are plain map keys, compared byte for byte. There are no directories: the calls that list,
// make or identify one return false and leave their output arguments untouched.
class MemoryDisk : public Disk {
 public:
  std::map<std::string, std::string> files;

  bool FileExists(const std::string& path) override { return files.count(path) != 0; }
  bool DirectoryExists(const std::string&) override { return false; }
  bool MakeDirectory(const std::string&, SysError*) override { return false; }
  std::string CurrentDirectory() override { return "/"; }
  bool ListDirectory(const std::string&, std::vector<DirEntry>*, SysError*) override {
    return false;
  }
  bool DirectoryIdentity(const std::string&, FileId*) override { return false; }

  // Looks the path up with find, because operator[] would add an empty file for a missing one.
  std::unique_ptr<InputFile> OpenForRead(const std::string& path,
                                         SysError* error) override {
    auto it = files.find(path);
    if (it == files.end()) {
      *error = 2;
      return nullptr;
    }
    // The open file refers to the map's own string and copies nothing, so the entry must stay in
    // the map, and unchanged, while it is being read.
    return std::make_unique<File>(it->second);
  }

  bool SaveNamed(const std::string& path, std::string_view bytes, SaveAccess,
                 SysError*) override {
    // Creates the file or overwrites it whole; the requested access plays no part.
    files[path].assign(bytes);
    return true;
  }

  std::string ErrorText(SysError error) override { return "error " + std::to_string(error); }

 private:
  class File : public InputFile {
   public:
    explicit File(const std::string& bytes) : bytes_(bytes) {}
    uint64_t Size() override { return bytes_.size(); }
    size_t Read(void* buffer, size_t count, SysError*) override {
      // Cuts the request to what is left, so a read at the end returns 0. With 10 bytes in the
      // file and 8 read, a request for 4 gives 2.
      size_t n = std::min(count, bytes_.size() - at_);
      std::memcpy(buffer, bytes_.data() + at_, n);
      at_ += n;
      return n;
    }

   private:
    const std::string& bytes_;
    size_t at_ = 0;
  };
};

}  // namespace strforge::bench
