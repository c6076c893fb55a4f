// What the tests of the drivers and the batches run them on: a record of
// what they report, a memory disk that tells files apart the way the real
// ones do, and one that any thread may use.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/convert.h"
#include "fsutil/path_style.h"
#include "test_memory_disk.h"

namespace strforge {

// Every report line and warning, in the order they came.
class RecordingReporter : public Reporter {
 public:
  void Line(std::string_view line) override { events.emplace_back(line); }
  void Warning(std::string_view, std::string_view warning, WarningAbout) override {
    events.push_back("warning: " + std::string(warning));
  }
  void Failure(std::string_view line) override { events.push_back("failure: " + std::string(line)); }
  void Note(std::string_view line) override { events.push_back("note: " + std::string(line)); }

  std::vector<std::string> events;
};

// A native absolute path: the root, then `rel` with "/" as the separator.
inline std::string NativePath(std::string rel) {
  const PathStyle& style = NativePaths();
  std::replace(rel.begin(), rel.end(), '/', style.separator);
  return (style.drive_letters ? "C:" : "") + std::string(1, style.separator) + rel;
}

class IdentityDisk;

// An open file of the disk below, stamped as its path is.
class StampedFile : public InputFile {
 public:
  StampedFile(std::unique_ptr<InputFile> file, IdentityDisk& disk, std::string path)
      : file_(std::move(file)), disk_(disk), path_(std::move(path)) {}
  uint64_t Size() override { return file_->Size(); }
  size_t Read(void* buffer, size_t count, SysError* error) override {
    return file_->Read(buffer, count, error);
  }
  bool Stamp(FileStamp* stamp) override;

 private:
  std::unique_ptr<InputFile> file_;
  IdentityDisk& disk_;
  std::string path_;
};

// A memory disk whose files have identities and stamps, and whose saves
// overwrite a file in place, keeping its identity, as a save through a link
// or into a full directory does. Each write of a file moves its stamp's
// times on by one tick.
class IdentityDisk : public MemoryDisk {
 public:
  bool RegularFileStamp(const std::string& path, FileStamp* stamp) override {
    calls.push_back("RegularFileStamp " + path);
    return Stamp(path, stamp);
  }
  bool FileIdentity(const std::string& path, FileId* id) override {
    calls.push_back("FileIdentity " + path);
    return Identity(path, id);
  }
  bool StampOf(const std::string& path, FileStamp* stamp) override {
    calls.push_back("StampOf " + path);
    return Stamp(path, stamp);
  }
  bool SavedOver(const FileId& id) override { return saved_over_.count(id.index) != 0; }
  std::unique_ptr<SaveHandle> ExamineDestination(const std::string& path, SaveAccess access,
                                                 SysError* error,
                                                 PreparedSave* prepared) override {
    calls.push_back("ExamineDestination " + path);
    auto handle = std::make_unique<Handle>(path, access);
    if (prepared) handle->prepared = dynamic_cast<Prepared*>(prepared);
    FileStamp stamp;
    if (Stamp(path, &stamp)) handle->Existing(stamp);
    (void)error;
    return handle;
  }
  bool Save(SaveHandle& handle, std::string_view bytes, SysError* error) override {
    const std::string& path = handle.path();
    auto& h = static_cast<Handle&>(handle);
    auto prepared = prepared_.find(path);
    if (h.prepared && prepared != prepared_.end() && !handle.existing()) {
      bytes = prepared->second;
    }
    if (!MemoryDisk::SaveNamed(path, bytes, handle.access(), error)) return false;
    if (handle.existing()) saved_over_.insert(handle.existing()->id.index);
    FileId id;
    Identity(path, &id);
    if (!saves_keep_stamps) ++writes_[id.index];
    sizes_[id.index] = bytes.size();
    return true;
  }
  // When true, a save leaves the stamp of the file it writes as it was, as
  // one within a tick of a coarse clock does.
  bool saves_keep_stamps = false;
  // The open file holds the bytes of its open; its stamp is that of the
  // file at the path as it stands.
  std::unique_ptr<InputFile> OpenForRead(const std::string& path, SysError* error) override {
    std::unique_ptr<InputFile> file = MemoryDisk::OpenForRead(path, error);
    if (!file) return nullptr;
    auto rewrite = rewrite_on_open_.find(path);
    if (rewrite != rewrite_on_open_.end()) {
      // The old bytes are read while the new ones go in.
      Rewrite(path, rewrite->second);
      rewrite_on_open_.erase(rewrite);
    }
    return std::make_unique<StampedFile>(std::move(file), *this, path);
  }

  // When true, saves of new files are prepared: the bytes are kept, and a
  // save of the file while it is still missing writes them instead of the
  // ones it is given, as the real disk links in what it wrote early.
  bool prepares = false;
  std::unique_ptr<PreparedSave> PrepareSave(const std::string& path, std::string_view bytes,
                                            bool /*name_now*/) override {
    FileId id;
    if (!prepares || Identity(path, &id)) return nullptr;
    prepared_[path] = std::string(bytes);
    return std::make_unique<Prepared>(prepared_, path);
  }
  bool HasPrepared(const std::string& path) const { return prepared_.count(path) != 0; }

  // Puts a new file in place of the one at `path`, as another program
  // that saves by renaming does.
  void Renew(const std::string& path, std::string contents) {
    AddFile(path, std::move(contents));
    ids_[path] = next_id_++;
  }
  // Writes the file at `path` over in place, as `cp` does: the same
  // identity, a new stamp.
  void Rewrite(const std::string& path, std::string contents) {
    AddFile(path, std::move(contents));
    FileId id;
    Identity(path, &id);
    ++writes_[id.index];
    sizes_.erase(id.index);
  }
  // Rewrites the file at `path` as soon as the next open for reading of it
  // has begun.
  void RewriteOnOpen(const std::string& path, std::string contents) {
    rewrite_on_open_[path] = std::move(contents);
  }
  // Gives the file at `target` a second name, as a hard link does.
  void AddHardLink(const std::string& path, const std::string& target) {
    FileId id;
    Identity(target, &id);
    std::string contents;
    Contents(target, &contents);
    AddFile(path, contents);
    ids_[path] = id.index;
  }

 private:
  class Prepared;
  class Handle : public SaveHandle {
   public:
    using SaveHandle::SaveHandle;
    void Existing(const FileStamp& stamp) { SetExisting(stamp); }
    Prepared* prepared = nullptr;
  };
  bool Stamp(const std::string& path, FileStamp* stamp) {
    std::string contents;
    if (!Identity(path, &stamp->id) || !Contents(path, &contents)) return false;
    // A hard link's contents are a copy here: the size saved is the file's.
    auto saved = sizes_.find(stamp->id.index);
    stamp->size = saved != sizes_.end() ? saved->second : contents.size();
    stamp->modified = stamp->changed = static_cast<int64_t>(writes_[stamp->id.index]);
    return true;
  }
  bool Identity(const std::string& path, FileId* id) {
    std::string contents;
    if (!Contents(path, &contents)) return false;
    auto [found, added] = ids_.try_emplace(path, next_id_);
    if (added) ++next_id_;
    *id = FileId{7, found->second};
    return true;
  }

  class Prepared : public PreparedSave {
   public:
    Prepared(std::map<std::string, std::string>& all, std::string path)
        : all_(all), path_(std::move(path)) {}
    ~Prepared() override { all_.erase(path_); }

   private:
    std::map<std::string, std::string>& all_;
    const std::string path_;
  };

  std::map<std::string, std::string> prepared_;  // the bytes, by path
  std::map<std::string, uint64_t> ids_;
  std::map<uint64_t, uint64_t> writes_;  // by identity
  std::map<uint64_t, uint64_t> sizes_;   // by identity, of the files saved
  std::map<std::string, std::string> rewrite_on_open_;
  std::set<uint64_t> saved_over_;
  uint64_t next_id_ = 1;
};

inline bool StampedFile::Stamp(FileStamp* stamp) {
  return disk_.RegularFileStamp(path_, stamp);
}

// Any thread may call it: every call goes to `disk` under one lock.
class LockedDisk : public Disk {
  class LockedFile : public InputFile {
   public:
    LockedFile(std::unique_ptr<InputFile> file, std::recursive_mutex& mutex)
        : file_(std::move(file)), mutex_(mutex) {}
    uint64_t Size() override { return file_->Size(); }
    size_t Read(void* buffer, size_t count, SysError* error) override {
      return file_->Read(buffer, count, error);
    }
    bool Stamp(FileStamp* stamp) override {
      std::lock_guard<std::recursive_mutex> lock(mutex_);
      return file_->Stamp(stamp);
    }

   private:
    std::unique_ptr<InputFile> file_;
    std::recursive_mutex& mutex_;
  };

 public:
  explicit LockedDisk(Disk& disk) : disk_(disk) {}

  bool FileExists(const std::string& path) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return disk_.FileExists(path);
  }
  bool DirectoryExists(const std::string& path) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return disk_.DirectoryExists(path);
  }
  bool MakeDirectory(const std::string& path, SysError* error) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return disk_.MakeDirectory(path, error);
  }
  std::string CurrentDirectory() override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return disk_.CurrentDirectory();
  }
  bool ListDirectory(const std::string& dir, std::vector<DirEntry>* entries,
                     SysError* error) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return disk_.ListDirectory(dir, entries, error);
  }
  size_t PathLimit() override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return disk_.PathLimit();
  }
  bool DirectoryIdentity(const std::string& path, FileId* id) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return disk_.DirectoryIdentity(path, id);
  }
  // The memory disk's open file holds a copy of the bytes; its stamp is
  // asked of the disk.
  std::unique_ptr<InputFile> OpenForRead(const std::string& path, SysError* error) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::unique_ptr<InputFile> file = disk_.OpenForRead(path, error);
    if (!file) return nullptr;
    return std::make_unique<LockedFile>(std::move(file), mutex_);
  }
  std::unique_ptr<SaveHandle> ExamineDestination(const std::string& path, SaveAccess access,
                                                 SysError* error,
                                                 PreparedSave* prepared) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return disk_.ExamineDestination(path, access, error, prepared);
  }
  bool Save(SaveHandle& handle, std::string_view bytes, SysError* error) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return disk_.Save(handle, bytes, error);
  }
  bool RegularFileStamp(const std::string& path, FileStamp* stamp) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return disk_.RegularFileStamp(path, stamp);
  }
  bool FileIdentity(const std::string& path, FileId* id) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return disk_.FileIdentity(path, id);
  }
  bool StampOf(const std::string& path, FileStamp* stamp) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return disk_.StampOf(path, stamp);
  }
  bool SavedOver(const FileId& id) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return disk_.SavedOver(id);
  }
  std::string ErrorText(SysError error) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return disk_.ErrorText(error);
  }

 private:
  Disk& disk_;
  std::recursive_mutex mutex_;
};

}  // namespace strforge
