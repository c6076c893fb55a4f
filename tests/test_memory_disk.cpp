/*
 * Keeps a directory tree in memory as nodes that refer to their children by index in nodes_, with
 * one root per root string. Paths are first split into a root and cleaned names, then walked from
 * the root; tests build the tree with the Add methods, which throw on a conflict, while the disk
 * operations report failure through their results. An operation logs its call first, then looks
 * for a fault registered under the cleaned path where it supports one, and then touches the tree.
 * Opened files read from a copy of the contents, so later saves don't reach them.
 */
#include "test_memory_disk.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace strforge {
namespace {

// Holds its own bytes and fault settings, so changes to the disk after the open don't show here.
class MemoryInputFile : public InputFile {
 public:
  MemoryInputFile(std::string data, const MemoryDisk::Faults& faults)
      : data_(std::move(data)),
        size_fails_(faults.size || faults.stream),
        stream_(faults.stream),
        left_(faults.read_limit),
        read_error_(faults.read_error) {}

  uint64_t Size() override { return size_fails_ ? 0 : data_.size(); }
  bool HasSize() override { return !stream_; }

  // The read limit is a budget for the whole life of the file, not for one call. With 10 bytes, a
  // limit of 4 and a count of 8, `there` is 8 and n is 4; the next read gives 0. The error is set
  // when the limit cuts a read short and a read error was configured; without one, the cut looks
  // like an early end of file.
  size_t Read(void* buffer, size_t count, SysError* error) override {
    const size_t there = std::min(count, data_.size() - position_);
    const size_t n = static_cast<size_t>(std::min<uint64_t>(there, left_));
    std::memcpy(buffer, data_.data() + position_, n);
    position_ += n;
    left_ -= n;
    if (n < there && read_error_ != 0) *error = read_error_;
    return n;
  }

  // Moves back to the start without refilling left_, so bytes read before still count against the
  // limit.
  bool Rewind() override {
    position_ = 0;
    return !stream_;
  }

 private:
  std::string data_;
  bool size_fails_;
  bool stream_;
  uint64_t left_;
  SysError read_error_;
  size_t position_ = 0;
};

}  // namespace

MemoryDisk::MemoryDisk(const PathStyle& style) : style_(style) {}

// Works on the text alone, without looking at the tree. With "/" as separator and "/w" as current
// directory, "a/../b/" becomes root "/", names {"b"} and a set trailing_separator. Since ".." is
// resolved here, "link/.." means the directory holding the link, not the parent of its target.
MemoryDisk::Split MemoryDisk::SplitPath(const std::string& path) const {
  const char sep = style_.separator;
  Split split;
  std::string rest;
  if (style_.drive_letters && path.size() >= 2 && path[1] == ':') {
    split.root = path.substr(0, 2) + sep;
    rest = path.substr(2);
  } else if (!path.empty() && path[0] == sep) {
    split.root = std::string(1, sep);
    rest = path.substr(1);
  } else if (!cwd_.empty() && (cwd_[0] == sep || (style_.drive_letters &&
                                                   cwd_.size() >= 2 && cwd_[1] == ':'))) {
    // The condition above requires a rooted cwd_, so the second call takes one of the first two
    // branches and the recursion ends there.
    return SplitPath(cwd_ + sep + path);
  } else {
    rest = path;
  }
  size_t start = 0;
  // start may equal the size, as for an empty rest or after a final separator; that yields an
  // empty name, which is dropped, and the next start ends the loop.
  while (start <= rest.size()) {
    size_t end = rest.find(sep, start);
    if (end == std::string::npos) end = rest.size();
    std::string name = rest.substr(start, end - start);
    if (name == "..") {
      // At the root, ".." stays at the root.
      if (!split.names.empty()) split.names.pop_back();
    } else if (!name.empty() && name != ".") {
      split.names.push_back(std::move(name));
    }
    start = end + 1;
  }
  split.trailing_separator = !path.empty() && path.back() == sep;
  return split;
}

// Spellings such as "/a/./b" and "/a/b/" share the key "/a/b". Links are not followed, so a fault
// set under one name of a directory doesn't apply through another.
std::string MemoryDisk::Key(const std::string& path) const {
  Split split = SplitPath(path);
  std::string key = split.root;
  for (size_t i = 0; i < split.names.size(); ++i) {
    if (i > 0) key += style_.separator;
    key += split.names[i];
  }
  return key;
}

// Names are compared exactly, case included, whatever the path style.
size_t MemoryDisk::ChildOf(size_t dir, const std::string& name) const {
  for (const auto& [child_name, child] : nodes_[dir].children) {
    if (child_name == name) return child;
  }
  return npos;
}

size_t MemoryDisk::Find(const std::string& path) const {
  Split split = SplitPath(path);
  auto root = roots_.find(split.root);
  if (root == roots_.end()) return npos;
  size_t node = root->second;
  for (const std::string& name : split.names) {
    if (!nodes_[node].is_dir) return npos;
    node = ChildOf(node, name);
    if (node == npos) return npos;
  }
  // "/a/f/" finds nothing when f is a file, though the names alone would lead to it.
  if (split.trailing_separator && !nodes_[node].is_dir) return npos;
  return node;
}

// The last name need not exist, which lets callers create it. A root has no last name and gives
// npos; `name` is left alone on failure.
size_t MemoryDisk::FindParent(const std::string& path, std::string* name) const {
  Split split = SplitPath(path);
  if (split.names.empty()) return npos;
  auto root = roots_.find(split.root);
  if (root == roots_.end()) return npos;
  size_t node = root->second;
  for (size_t i = 0; i + 1 < split.names.size(); ++i) {
    node = ChildOf(node, split.names[i]);
    if (node == npos || !nodes_[node].is_dir) return npos;
  }
  *name = split.names.back();
  return node;
}

// Creates the root and missing directories on the way and returns the node's index, which stays
// valid as nodes_ grows. An existing entry of the right kind is reused.
size_t MemoryDisk::Make(const std::string& path, bool is_dir) {
  Split split = SplitPath(path);
  auto root = roots_.find(split.root);
  if (root == roots_.end()) {
    nodes_.push_back(Node{true, {}, {}});
    root = roots_.emplace(split.root, nodes_.size() - 1).first;
  }
  size_t node = root->second;
  for (size_t i = 0; i < split.names.size(); ++i) {
    const bool last = i + 1 == split.names.size();
    size_t child = ChildOf(node, split.names[i]);
    if (child == npos) {
      // Names before the last become directories: "/a/b" made as a file gives directory a and file
      // b.
      nodes_.push_back(Node{!last || is_dir, {}, {}});
      child = nodes_.size() - 1;
      nodes_[node].children.emplace_back(split.names[i], child);
    }
    if (nodes_[child].is_dir != (!last || is_dir))
      throw std::invalid_argument("MemoryDisk: wrong kind of entry at " + path);
    node = child;
  }
  return node;
}

void MemoryDisk::AddDirectory(const std::string& path) { Make(path, true); }

void MemoryDisk::AddFile(const std::string& path, std::string contents) {
  nodes_[Make(path, false)].contents = std::move(contents);
}

// A link is a second child entry with the target's node index, so both paths see the same children
// and get the same DirectoryIdentity. The target must already exist.
void MemoryDisk::AddLink(const std::string& path, const std::string& target) {
  size_t dir = Find(target);
  if (dir == npos || !nodes_[dir].is_dir)
    throw std::invalid_argument("MemoryDisk: no directory at " + target);
  Split split = SplitPath(path);
  if (split.names.empty()) throw std::invalid_argument("MemoryDisk: no name in " + path);
  const std::string name = split.names.back();
  split.names.pop_back();
  std::string parent_path = split.root;
  for (const std::string& n : split.names) parent_path += n + style_.separator;
  size_t parent = Make(parent_path, true);
  // ChildOf returns the first match, so a duplicate name would be unreachable.
  if (ChildOf(parent, name) != npos)
    throw std::invalid_argument("MemoryDisk: " + path + " exists");
  nodes_[parent].children.emplace_back(name, dir);
}

bool MemoryDisk::Contents(const std::string& path, std::string* contents) {
  size_t node = Find(path);
  if (node == npos || nodes_[node].is_dir) return false;
  *contents = nodes_[node].contents;
  return true;
}

MemoryDisk::Faults& MemoryDisk::FaultsAt(const std::string& path) {
  return faults_[Key(path)];
}

const MemoryDisk::Faults* MemoryDisk::FaultsFor(const std::string& path) const {
  auto it = faults_.find(Key(path));
  return it == faults_.end() ? nullptr : &it->second;
}

bool MemoryDisk::FileExists(const std::string& path) {
  calls.push_back("FileExists " + path);
  size_t node = Find(path);
  return node != npos && !nodes_[node].is_dir;
}

bool MemoryDisk::DirectoryExists(const std::string& path) {
  calls.push_back("DirectoryExists " + path);
  size_t node = Find(path);
  return node != npos && nodes_[node].is_dir;
}

// Unlike Make, it doesn't create missing parents: those give kNotFound, as does a root, which has
// no parent.
bool MemoryDisk::MakeDirectory(const std::string& path, SysError* error) {
  calls.push_back("MakeDirectory " + path);
  const Faults* faults = FaultsFor(path);
  if (faults && faults->make) {
    *error = kDenied;
    return false;
  }
  std::string name;
  size_t parent = FindParent(path, &name);
  if (parent == npos || ChildOf(parent, name) != npos) {
    *error = parent == npos ? kNotFound : kExists;
    return false;
  }
  nodes_.push_back(Node{true, {}, {}});
  nodes_[parent].children.emplace_back(name, nodes_.size() - 1);
  made_directories.push_back(path);
  return true;
}

std::string MemoryDisk::CurrentDirectory() {
  calls.push_back("CurrentDirectory");
  return cwd_;
}

bool MemoryDisk::ListDirectory(const std::string& dir, std::vector<DirEntry>* entries,
                               SysError* error) {
  calls.push_back("ListDirectory " + dir);
  const Faults* faults = FaultsFor(dir);
  if (faults && faults->list) {
    *error = kDenied;
    return false;
  }
  size_t node = Find(dir);
  if (node == npos || !nodes_[node].is_dir) {
    *error = kNotFound;
    return false;
  }
  // Entries are appended to what the caller passed, the two dot entries first and then the
  // children in the order they were added.
  entries->push_back({".", true});
  entries->push_back({"..", true});
  for (const auto& [name, child] : nodes_[node].children)
    entries->push_back({name, nodes_[child].is_dir});
  return true;
}

bool MemoryDisk::DirectoryIdentity(const std::string& path, FileId* id) {
  calls.push_back("DirectoryIdentity " + path);
  const Faults* faults = FaultsFor(path);
  if (faults && faults->identity) return false;
  size_t node = Find(path);
  if (node == npos || !nodes_[node].is_dir) return false;
  *id = FileId{1, node + 1};
  return true;
}

std::unique_ptr<InputFile> MemoryDisk::OpenForRead(const std::string& path,
                                                   SysError* error) {
  calls.push_back("OpenForRead " + path);
  const Faults* faults = FaultsFor(path);
  if (faults && faults->open) {
    *error = faults->open;
    return nullptr;
  }
  size_t node = Find(path);
  if (node == npos || nodes_[node].is_dir) {
    *error = node == npos ? kNotFound : kWrongKind;
    return nullptr;
  }
  return std::make_unique<MemoryInputFile>(nodes_[node].contents,
                                           faults ? *faults : Faults{});
}

// Overwrites an existing file in its node or adds a new one under an existing parent. The checks
// come before any change, so a failed save leaves the tree as it was. The log calls it
// "ReplaceFile", and the access argument has no effect here.
bool MemoryDisk::SaveNamed(const std::string& path, std::string_view bytes, SaveAccess,
                           SysError* error) {
  calls.push_back("ReplaceFile " + path);
  const Faults* faults = FaultsFor(path);
  if (faults && faults->replace) {
    *error = faults->replace;
    return false;
  }
  // FindParent ignores a trailing separator, so without this check saving to "/d/new/" would
  // create a file named new.
  if (!path.empty() && path.back() == style_.separator) {
    *error = kWrongKind;
    return false;
  }
  std::string name;
  size_t parent = FindParent(path, &name);
  if (parent == npos) {
    *error = kNotFound;
    return false;
  }
  size_t node = ChildOf(parent, name);
  if (node != npos && nodes_[node].is_dir) {
    *error = kWrongKind;
    return false;
  }
  if (node == npos) {
    nodes_.push_back(Node{false, {}, {}});
    node = nodes_.size() - 1;
    nodes_[parent].children.emplace_back(name, node);
  }
  nodes_[node].contents.assign(bytes);
  return true;
}

std::string MemoryDisk::ErrorText(SysError error) {
  return "error " + std::to_string(error);
}

}  // namespace strforge
