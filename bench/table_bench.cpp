// One export (LoadTbl, SaveTxt) and one import (LoadTxt, SaveTbl) of a
// table, in memory and through the real file system in a temporary
// directory. The argument is the table's size in bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "inputs.h"
#include "memory_disk.h"
#include "tbl/tbl_file.h"

namespace strforge::bench {
namespace {

// The fixed seed gives every benchmark of one size the same entries, so their times can be
// compared.
std::vector<std::string> Entries(benchmark::State& state) {
  return TypicalEntries(7, static_cast<size_t>(state.range(0)));
}

// A fresh directory for the files of one benchmark, removed after it.
class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the chosen name over the X's in this string, so path_ can be set only after
    // the call. The added "/" lets callers append a bare file name.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "strforge-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern + "/";
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Takes a new table for each call, so the timed work includes building and freeing its entries, as
// in Import.
void Export(Disk& disk, const std::string& tbl, const std::string& txt) {
  TTblFile table(disk);
  table.LoadTbl(tbl);
  table.SaveTxt(txt);
}

void Import(Disk& disk, const std::string& txt, const std::string& tbl) {
  TTblFile table(disk);
  table.LoadTxt(txt);
  table.SaveTbl(tbl);
}

void BM_LoadTbl(benchmark::State& state) {
  MemoryDisk disk;
  disk.files["a.tbl"] = TblImage(Entries(state));
  // The table is made inside the loop so that no pass can reuse the storage of the one before.
  // DoNotOptimize keeps the loaded entries from counting as unused.
  for (auto _ : state) {
    TTblFile table(disk);
    table.LoadTbl("a.tbl");
    benchmark::DoNotOptimize(table.Items.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * disk.files["a.tbl"].size()));
}

void BM_SaveTxt(benchmark::State& state) {
  MemoryDisk disk;
  // The table is filled once, outside the timed loop, so only the save is measured.
  TTblFile table(disk);
  table.Items = Entries(state);
  for (auto _ : state) table.SaveTxt("a.txt");
  // The rate counts the bytes written, and their number is known only once the loop has saved the
  // file.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * disk.files["a.txt"].size()));
}

void BM_LoadTxt(benchmark::State& state) {
  MemoryDisk disk;
  disk.files["a.txt"] = TxtImage(Entries(state));
  for (auto _ : state) {
    TTblFile table(disk);
    table.LoadTxt("a.txt");
    benchmark::DoNotOptimize(table.Items.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * disk.files["a.txt"].size()));
}

void BM_SaveTbl(benchmark::State& state) {
  MemoryDisk disk;
  TTblFile table(disk);
  table.Items = Entries(state);
  // SaveTbl decodes its items, so they must be in the escaped form that a .txt line has. A list of
  // one entry gives that form without any CR LF.
  for (std::string& item : table.Items) item = TxtImage({item});
  for (auto _ : state) table.SaveTbl("a.tbl");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * disk.files["a.tbl"].size()));
}

void BM_ExportInMemory(benchmark::State& state) {
  MemoryDisk disk;
  disk.files["a.tbl"] = TblImage(Entries(state));
  for (auto _ : state) Export(disk, "a.tbl", "a.txt");
  // The rate of an export counts the .tbl bytes read, not the .txt bytes written; an import
  // likewise counts its source.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * disk.files["a.tbl"].size()));
}

void BM_ImportInMemory(benchmark::State& state) {
  MemoryDisk disk;
  disk.files["a.txt"] = TxtImage(Entries(state));
  for (auto _ : state) Import(disk, "a.txt", "a.tbl");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * disk.files["a.txt"].size()));
}

// Throws when the source cannot be written, so that no benchmark goes on to time a load of a file
// that is not there.
void WriteFile(const std::string& path, const std::string& bytes) {
  SysError error = 0;
  if (!RealDisk().ReplaceFile(path, bytes, SaveAccess::Write, &error)) {
    throw std::runtime_error("cannot write " + path);
  }
}

// The destinations cycle through 256 names, so most saves replace a file,
// as a batch run again into the same tree does.
void BM_ExportOnDisk(benchmark::State& state) {
  // Declared first, so the directory outlives the timed loop and is removed when the function
  // returns, or when WriteFile throws.
  TempDir dir;
  const std::string image = TblImage(Entries(state));
  WriteFile(dir.path() + "a.tbl", image);
  // Passes 0 to 255 write a0.txt to a255.txt, and pass 256 replaces a0.txt. The number keeps the
  // destination's name apart from the source's.
  int n = 0;
  for (auto _ : state) {
    Export(RealDisk(), dir.path() + "a.tbl", dir.path() + "a" + std::to_string(n++ % 256) + ".txt");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
}

void BM_ImportOnDisk(benchmark::State& state) {
  TempDir dir;
  const std::string image = TxtImage(Entries(state));
  WriteFile(dir.path() + "a.txt", image);
  int n = 0;
  for (auto _ : state) {
    Import(RealDisk(), dir.path() + "a.txt", dir.path() + "a" + std::to_string(n++ % 256) + ".tbl");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
}

// A small table and one of the largest a game tree holds.
#define TABLE_SIZES Arg(2 * 1024)->Arg(60 * 1024)
// TABLE_SIZES chains two Arg calls, so each benchmark runs once with state.range(0) at 2048 and
// once at 61440.
BENCHMARK(BM_LoadTbl)->TABLE_SIZES;
BENCHMARK(BM_SaveTxt)->TABLE_SIZES;
BENCHMARK(BM_LoadTxt)->TABLE_SIZES;
BENCHMARK(BM_SaveTbl)->TABLE_SIZES;
BENCHMARK(BM_ExportInMemory)->TABLE_SIZES;
BENCHMARK(BM_ImportInMemory)->TABLE_SIZES;
BENCHMARK(BM_ExportOnDisk)->TABLE_SIZES;
BENCHMARK(BM_ImportOnDisk)->TABLE_SIZES;

}  // namespace
}  // namespace strforge::bench
