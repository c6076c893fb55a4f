// Copies a directory tree with atomic saves done the plain way, as strforge
// replaces a file that exists: the bytes go to a temporary file beside the
// destination, which is renamed into place once complete. bench/run.py
// times it beside cp -r, to tell what the tool itself costs from what
// atomic saves cost the file system.
//
//   atomic_copy SOURCE_DIR DESTINATION_DIR
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool CopyAtomically(const fs::path& from, const fs::path& to) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  std::string bytes;
  if (fstat(in, &st) == 0) bytes.resize(static_cast<size_t>(st.st_size));
  const bool read_all = read(in, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(in);
  std::string temp = (to.parent_path() / ".atomic-XXXXXX").string();
  int out = mkostemp(temp.data(), O_CLOEXEC);
  if (!read_all || out < 0) return false;
  bool ok = write(out, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  fchmod(out, st.st_mode & 0777);
  ok = close(out) == 0 && ok;
  return ok && rename(temp.c_str(), to.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: atomic_copy SOURCE_DIR DESTINATION_DIR\n");
    return 2;
  }
  const fs::path source = argv[1], destination = argv[2];
  std::error_code error;
  fs::create_directory(destination, error);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source)) {
    const fs::path to = destination / entry.path().lexically_relative(source);
    if (entry.is_directory()) {
      fs::create_directory(to, error);
    } else if (!CopyAtomically(entry.path(), to)) {
      std::fprintf(stderr, "atomic_copy: cannot copy %s\n", entry.path().c_str());
      return 1;
    }
  }
  return 0;
}
