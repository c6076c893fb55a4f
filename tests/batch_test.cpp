// The batches on a memory disk: the name each found file is written under,
// the directories made for them, the order of the conversions, a failure
// that ends the batch, and the same outcome whether threads read early.
#include "cli/batch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/failure_wording.h"
#include "cli/warnings.h"
#include "test_conversions.h"
#include "test_files.h"

namespace strforge {
namespace {

using Lines = std::vector<std::string>;

// A .tbl file of one entry, `entry` of at most 200 bytes.
std::string Tbl(const std::string& entry) { return std::string("\x01\0\x04\0", 4) + entry; }

std::string Loaded(const std::string& tbl) { return "File \"" + tbl + "\" was successful loaded."; }
std::string Exported(const std::string& tbl, const std::string& txt) {
  return "File \"" + tbl + "\" was successful exported to \"" + txt + "\".";
}
std::string Imported(const std::string& txt) {
  return "File \"" + txt + "\" was successful imported.";
}
std::string Saved(const std::string& tbl) { return "File \"" + tbl + "\" was successful saved."; }

std::string Read(MemoryDisk& disk, const std::string& path) {
  std::string contents = "(none)";
  disk.Contents(path, &contents);
  return contents;
}

TEST(BatchTest, EachFoundFileUnderItsNameBelowTheDestination) {
  for (const char* destination : {"out", "out/"}) {
    SCOPED_TRACE(destination);
    MemoryDisk disk;
    disk.AddFile(NativePath("in/a.tbl"), Tbl("a"));
    disk.AddFile(NativePath("in/sub/b.tbl"), Tbl("b"));
    disk.AddFile(NativePath("in/c.txt"), "not a table");
    RecordingReporter reporter;
    ExportBatch(disk, reporter, SourcePath(NativePath("in/*.tbl")),
                DestinationPath(NativePath(destination)));
    EXPECT_EQ(reporter.events,
              (Lines{Loaded(NativePath("in/a.tbl")),
                     Exported(NativePath("in/a.tbl"), NativePath("out/a.tbl.txt")),
                     Loaded(NativePath("in/sub/b.tbl")),
                     Exported(NativePath("in/sub/b.tbl"), NativePath("out/sub/b.tbl.txt"))}));
    EXPECT_EQ(Read(disk, NativePath("out/a.tbl.txt")), "a");
    EXPECT_EQ(Read(disk, NativePath("out/sub/b.tbl.txt")), "b");
    EXPECT_EQ(disk.made_directories,
              (Lines{NativePath("out"), NativePath("out/sub")}));
  }

  // The other way, a trailing ".txt" goes in exactly these bytes; the
  // mask matches whatever the case.
  MemoryDisk disk;
  const std::pair<const char*, const char*> names[] = {
      {"in/a.tbl.txt", "out/a.tbl"}, {"in/sub/c.txt", "out/sub/c"}, {"in/D.TXT", "out/D.TXT"}};
  for (const auto& [found, written] : names) disk.AddFile(NativePath(found), found);
  RecordingReporter reporter;
  ImportBatch(disk, reporter, SourcePath(NativePath("in/*.txt")),
              DestinationPath(NativePath("out")));
  Lines report;
  for (const auto& [found, written] : names) {
    EXPECT_EQ(Read(disk, NativePath(written)), Tbl(found)) << written;
    // A name that is no table's is told before its conversion.
    const std::string name = written;
    if (name.size() < 4 || name.substr(name.size() - 4) != ".tbl") {
      report.push_back("warning: " + NotATableWarning(NativePath(found), NativePath(written)));
    }
    report.push_back(Imported(NativePath(found)));
    report.push_back(Saved(NativePath(written)));
  }
  EXPECT_EQ(reporter.events, report);
}

TEST(BatchTest, APlainSourceIsOneConversionOfAbsolutePathsInNoNewDirectory) {
  MemoryDisk disk;
  disk.SetCurrentDirectory(NativePath("work"));
  disk.AddFile(NativePath("work/a.tbl"), Tbl("a"));
  RecordingReporter reporter;
  ExportBatch(disk, reporter, SourcePath("a.tbl"), DestinationPath("a.txt"));
  EXPECT_EQ(reporter.events, (Lines{Loaded(NativePath("work/a.tbl")),
                                    Exported(NativePath("work/a.tbl"), NativePath("work/a.txt"))}));
  EXPECT_EQ(Read(disk, NativePath("work/a.txt")), "a");

  // The destination's directory must be there already.
  reporter.events.clear();
  EXPECT_EQ(CodeOf([&] {
              ImportBatch(disk, reporter, SourcePath("a.txt"),
                          DestinationPath("new" + std::string(1, NativePaths().separator) +
                                          "a.tbl"));
            }),
            6u);
  EXPECT_EQ(reporter.events, Lines{Imported(NativePath("work/a.txt"))});
  EXPECT_EQ(disk.made_directories, Lines{});
}

// What a batch reported, the text written for each file (in the order of
// the files), and the code of the failure that ended it.
struct TreeRun {
  Lines report;
  Lines written;
  uint32_t code = 0;
};

// Exports every file of /in, made in this order, into /in itself.
TreeRun ExportTree(const std::vector<std::pair<std::string, std::string>>& files, size_t threads) {
  IdentityDisk memory;
  for (const auto& [name, contents] : files) memory.AddFile(NativePath("in/" + name), contents);
  LockedDisk disk(memory);
  RecordingReporter reporter;
  TreeRun run;
  run.code = CodeOf([&] {
    ConvertBatch(disk, reporter, kExport,
                 {SourcePath(NativePath("in/*")), DestinationPath(NativePath("in"))}, threads);
  });
  run.report = reporter.events;
  for (const auto& [name, contents] : files) {
    run.written.push_back(Read(memory, NativePath("in/" + name + ".txt")));
  }
  return run;
}

TEST(BatchTest, AFailureEndsTheBatchAndWhatWasConvertedStaysWritten) {
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 1; i <= 5; ++i) {
    files.emplace_back(std::to_string(i) + ".tbl",
                       i == 3 ? std::string("\x01\0\x09\0", 4) : Tbl(std::to_string(i)));
  }
  for (size_t threads : {0, 2}) {
    SCOPED_TRACE(threads);
    const TreeRun run = ExportTree(files, threads);
    EXPECT_EQ(run.code, 3u);
    EXPECT_EQ(run.written, (Lines{"1", "2", "(none)", "(none)", "(none)"}));
    EXPECT_EQ(run.report.size(), 4u);
  }
}

TEST(BatchTest, ReadingAheadChangesNothing) {
  // x.tbl's text is saved over x.tbl.txt, the next source, which keeps its
  // identity: read early before that save, it must be read again in
  // order, where it no longer reads as a table (its offsets, all "AA", do
  // not ascend). The files before keep the threads busy; x.tbl is long, so
  // that x.tbl.txt is likely read early meanwhile.
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 0; i < 40; ++i) files.emplace_back("f" + std::to_string(i), Tbl("text"));
  files.emplace_back("x.tbl", std::string("\x01\0\x04\0", 4) + std::string(60000, 'A'));
  files.emplace_back("x.tbl.txt", Tbl("old"));
  const TreeRun alone = ExportTree(files, 0);
  EXPECT_EQ(alone.code, 2u);
  EXPECT_EQ(alone.report.size(), 2 * 41u);
  EXPECT_EQ(alone.written[40], std::string(60000, 'A'));
  EXPECT_EQ(alone.written[41], "(none)");
  for (int round = 0; round < 5; ++round) {
    const TreeRun early = ExportTree(files, 2);
    EXPECT_EQ(early.code, alone.code);
    EXPECT_EQ(early.report, alone.report);
    EXPECT_EQ(early.written, alone.written);
  }
}

// A batch stops, writing nothing, at a file whose destination is its own
// source or a file it wrote already: the save fails as one that cannot
// write, and nothing after it is touched.
TEST(BatchTest, NoFileIsWrittenOverItsSourceOrTwice) {
  struct Refusal {
    const char* name;
    const Direction* direction;
    const char* mask;  // below /in, into /out, or into /in when it ends in "/"
    uint32_t code;
    const char* refused;         // the destination refused
    const char* source;          // its source
    const char* earlier_source;  // for a file written twice
    size_t events;               // reported before the failure
  };
  const Refusal refusals[] = {
      // b.tbl.txt is a second name of a.tbl.txt, written a moment before.
      {"export onto a file it wrote", &kExport, "*.tbl", 8,
       "out/b.tbl.txt", "in/b.tbl", "in/a.tbl", 3},
      // A name without ".txt" keeps its name on the way in: the first file
      // found maps onto itself, and stops after its load's warning (a
      // table read as text holds NUL bytes) and line.
      {"import into its own directory", &kImport, "*/", 6, "in/a.tbl",
       "in/a.tbl", "", 2},
  };
  for (const Refusal& r : refusals) {
    for (size_t threads : {0, 2}) {
      SCOPED_TRACE(testing::Message() << r.name << ", " << threads << " threads");
      IdentityDisk memory;
      const std::string a = Tbl("a"), b = Tbl("b"), c = Tbl("c");
      memory.AddFile(NativePath("in/a.tbl"), a);
      memory.AddFile(NativePath("in/b.tbl"), b);
      memory.AddFile(NativePath("in/c.tbl"), c);
      memory.AddFile(NativePath("out/a.tbl.txt"), "old");
      memory.AddHardLink(NativePath("out/b.tbl.txt"), NativePath("out/a.tbl.txt"));
      LockedDisk disk(memory);
      RecordingReporter reporter;
      const std::string mask = r.mask;
      const bool into_source = mask.back() == '/';
      std::optional<TblFailure> failure;
      try {
        ConvertBatch(disk, reporter, *r.direction,
                     {SourcePath(NativePath("in/" + (into_source ? "*" : mask))),
                      DestinationPath(NativePath(into_source ? "in" : "out"))},
                     threads);
      } catch (const TblException& e) {
        failure = e.Failure;
      }
      ASSERT_TRUE(failure);
      EXPECT_EQ(failure->code, r.code);
      EXPECT_EQ(failure->step, TblStep::kSaveRefused);
      EXPECT_EQ(failure->path, NativePath(r.refused));
      EXPECT_EQ(failure->refusal,
                *r.earlier_source
                    ? WrittenBeforeRefusal(NativePath(r.earlier_source), NativePath(r.source))
                    : SaveOverSourceRefusal(NativePath(r.source)));
      EXPECT_EQ(reporter.events.size(), r.events);
      EXPECT_EQ(Read(memory, NativePath("in/a.tbl")), a);
      EXPECT_EQ(Read(memory, NativePath("in/b.tbl")), b);
      EXPECT_EQ(Read(memory, NativePath("in/c.tbl")), c);
      EXPECT_EQ(Read(memory, NativePath("out/b.tbl.txt")), "old");
      EXPECT_EQ(Read(memory, NativePath("out/c.tbl.txt")), "(none)");
      EXPECT_EQ(Read(memory, NativePath("out/a.tbl.txt")), r.direction == &kExport ? "a" : "old");
    }
  }
}

}  // namespace
}  // namespace strforge
