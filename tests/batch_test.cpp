// The batches on a memory disk: the name each found file is written under,
// the directories made for them, the order of the conversions, a failure
// that ends the batch, and the same outcome whether threads read early.
#include "cli/batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/failure_wording.h"
#include "cli/path_warnings.h"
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
  // The source is looked at by its name once, then opened.
  const std::string looked = "FileExists " + NativePath("work/a.tbl");
  EXPECT_EQ(std::count(disk.calls.begin(), disk.calls.end(), looked), 1);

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

// With /keep or /check a failed file is told and the batch goes on; the
// tally counts every file, and /keep keeps the first failure for the end.
TEST(BatchTest, KeepAndCheckGoOnPastAFailedFile) {
  const std::string bad = std::string("\x01\0\x09\0", 4);  // its offset is past its end
  struct Row {
    const char* name;
    bool check, keep;
    Lines written;   // the text of 1.tbl to 4.tbl, "(none)" where none
    size_t failures;  // told by their line
    bool kept;       // the first failure kept for the report
  };
  const Row rows[] = {
      {"keep", false, true, {"1", "(none)", "3", "(none)"}, 2, true},
      {"check", true, false, {"(none)", "(none)", "(none)", "(none)"}, 2, false},
      {"check and keep", true, true, {"(none)", "(none)", "(none)", "(none)"}, 2, false},
  };
  for (const Row& row : rows) {
    for (size_t threads : {0, 2}) {
      SCOPED_TRACE(testing::Message() << row.name << ", " << threads << " threads");
      IdentityDisk memory;
      memory.prepares = true;
      for (int i = 1; i <= 4; ++i) {
        memory.AddFile(NativePath("in/" + std::to_string(i) + ".tbl"),
                       i % 2 == 0 ? bad : Tbl(std::to_string(i)));
      }
      LockedDisk disk(memory);
      RecordingReporter reporter;
      RunOptions options;
      options.check = row.check;
      options.keep_going = row.keep;
      RunTally tally;
      ConvertBatch(disk, reporter, kExport,
                   {SourcePath(NativePath("in/*.tbl")), DestinationPath(NativePath("out"))},
                   threads, options, &tally);
      Lines written;
      for (int i = 1; i <= 4; ++i) {
        written.push_back(Read(memory, NativePath("out/" + std::to_string(i) + ".tbl.txt")));
      }
      EXPECT_EQ(written, row.written);
      size_t failures = 0;
      for (const std::string& event : reporter.events) {
        if (event.rfind("failure: ", 0) == 0) {
          ++failures;
          EXPECT_NE(event.find(": offset 0 (9) is not smaller than the file size (4); the "
                               "file is damaged (code 3)"),
                    std::string::npos)
              << event;
        }
      }
      EXPECT_EQ(failures, row.failures);
      EXPECT_FALSE(tally.AllConverted());
      EXPECT_EQ(static_cast<bool>(tally.first_failure()), row.kept);
      EXPECT_EQ(tally.Summary(row.check, ""),
                std::string("4 files: 2 ") + (row.check ? "checked" : "converted") +
                    ", 2 failed, 0 missing; failed: \"" + NativePath("in/2.tbl") + "\", \"" +
                    NativePath("in/4.tbl") + "\"");
      // /check makes no directory.
      EXPECT_EQ(memory.made_directories,
                row.check ? Lines{} : Lines{NativePath("out")});
    }
  }
}

// Without either, the batch stops at the failure, and the tally says how
// far it got.
TEST(BatchTest, TheTallyOfAStoppedBatch) {
  MemoryDisk disk;
  disk.AddFile(NativePath("in/1.tbl"), Tbl("1"));
  disk.AddFile(NativePath("in/2.tbl"), std::string("\x01", 1));
  disk.AddFile(NativePath("in/3.tbl"), Tbl("3"));
  RecordingReporter reporter;
  RunTally tally;
  EXPECT_EQ(CodeOf([&] {
              ConvertBatch(disk, reporter, kExport,
                           {SourcePath(NativePath("in/*")), DestinationPath(NativePath("out"))},
                           0, RunOptions(), &tally);
            }),
            4u);
  EXPECT_EQ(tally.Summary(false, "2 warnings about 1 file"),
            "3 files: 1 converted, 1 failed, 0 missing, 1 not tried; 2 warnings about 1 file; "
            "failed: \"" + NativePath("in/2.tbl") + "\"");
  EXPECT_TRUE(tally.batch());
  EXPECT_FALSE(tally.first_failure());
  // A batch that found nothing is no success either; a single file is no batch.
  RunTally none;
  ConvertBatch(disk, reporter, kExport,
               {SourcePath(NativePath("in/*.none")), DestinationPath(NativePath("out"))}, 0,
               RunOptions(), &none);
  EXPECT_FALSE(none.AllConverted());
  EXPECT_EQ(none.Summary(false, ""), "0 files: 0 converted, 0 failed, 0 missing");
  RunTally single;
  ConvertBatch(disk, reporter, kExport,
               {SourcePath(NativePath("in/1.tbl")), DestinationPath(NativePath("one.txt"))}, 0,
               RunOptions(), &single);
  EXPECT_TRUE(single.AllConverted());
  EXPECT_FALSE(single.batch());
  RunTally gone;
  ConvertBatch(disk, reporter, kExport,
               {SourcePath(NativePath("in/9.tbl")), DestinationPath(NativePath("nine.txt"))}, 0,
               RunOptions(), &gone);
  EXPECT_FALSE(gone.AllConverted());
}

TEST(RunTallyTest, TheSummaryNamesTheFirstThreeThatFailed) {
  RunTally tally;
  tally.Start(1200, true);
  for (int i = 0; i < 1195; ++i) tally.Add(FileOutcome::kConverted, "ok");
  tally.Add(FileOutcome::kMissing, "gone");
  tally.Add(FileOutcome::kNotSaved, "empty");
  for (const char* name : {"a\x1b", "b", "c"}) tally.Failed(name);
  EXPECT_EQ(tally.Summary(false, ""),
            "1,200 files: 1,195 converted, 4 failed, 1 missing; failed: \"empty\", \"a<27>\", "
            "\"b\" and 1 more");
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
