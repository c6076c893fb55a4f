// The single-file conversion on a memory disk: its report lines and
// warnings in their order, what it writes, and the failure that ends a
// run; the same whether the steps that read ran early or in order, and
// read again in order when the source changed in between.
#include "cli/convert.h"
#include "cli/failure_wording.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/table_warnings.h"
#include "test_conversions.h"
#include "test_files.h"

namespace strforge {
namespace {

using Lines = std::vector<std::string>;

// A .tbl file: the count, the offsets, the entries back to back.
std::string Tbl(const Lines& entries) {
  std::string bytes;
  auto put16 = [&](size_t v) {
    bytes += static_cast<char>(v & 0xFF);
    bytes += static_cast<char>(v >> 8);
  };
  put16(entries.size());
  size_t at = 2 + 2 * entries.size();
  for (const std::string& entry : entries) {
    put16(at);
    at += entry.size();
  }
  for (const std::string& entry : entries) bytes += entry;
  return bytes;
}

std::string Quoted(const std::string& path) { return "File \"" + path + "\""; }

// The expected report of a case, in symbols: each stands for its line
// with the case's paths, "warnings" for every warning the load earns.
struct Case {
  const char* name;
  const Direction* direction;
  const char* source;  // below /in
  std::optional<std::string> contents;  // none: no file there
  Lines report;
  std::optional<std::string> written;  // what the destination holds after
  uint32_t code = 0;                   // of the failure that ends the run
  bool unwritable = false;             // the destination cannot be saved
  Lines items = {};                    // what the load gives, for "warnings"
};

const std::string kLong(65536, 'a');

const Case kCases[] = {
    {"export", &kExport, "a%s.tbl", Tbl({"Hello", "a\tb"}), {"loaded", "exported"},
     "Hello\r\na<9>b"},
    {"export, warnings before the load's line", &kExport, "a.tbl", Tbl({"<65>", "b"}),
     {"warnings", "loaded", "exported"}, "<65>\r\nb", 0, false, {"<65>", "b"}},
    {"export of no entries", &kExport, "a.tbl", Tbl({}), {"loaded", "saved with error"},
     std::nullopt},
    {"export of nothing", &kExport, "a.tbl", std::nullopt, {"not exist"}, std::nullopt},
    {"export of a damaged table", &kExport, "a.tbl", std::string("\x02\0\x06\0\x06\0ab", 8),
     {}, std::nullopt, 2},
    {"export to an unwritable file", &kExport, "a.tbl", Tbl({"x"}), {"loaded"}, std::nullopt,
     8, true},
    {"import", &kImport, "a%s.txt", "Hello\r\na<9>b", {"imported", "saved"},
     Tbl({"Hello", "a\tb"})},
    {"import, warnings before the load's line", &kImport, "a.txt", "a\r\n\r\nb",
     {"warnings", "imported", "saved"}, Tbl({"a", "", "b"}), 0, false, {"a", "", "b"}},
    {"import of nothing", &kImport, "a.txt", std::nullopt, {"not exist"}, std::nullopt},
    {"import of no lines", &kImport, "a.txt", "", {}, std::nullopt, 7},
    // The encoding fails after the line that says the file was read.
    {"import beyond the format", &kImport, "a.txt", kLong, {"imported"}, std::nullopt, 9},
    {"import to an unwritable file", &kImport, "a.txt", "x", {"imported"}, std::nullopt, 6,
     true},
};

struct Outcome {
  Lines report;
  std::optional<std::string> written;
  uint32_t code = 0;
  bool prepared = false;  // early, in full
  Lines in_order_calls;   // what the conversion in order asked of the disk
};

// Where a case's files are.
struct Places {
  std::string source, destination;
  explicit Places(const Case& c)
      : source(NativePath(std::string("in/") + c.source)),
        destination(NativePath(std::string("out/") + c.source) +
                    (c.direction == &kExport ? ".txt" : ".tbl")) {}
};

// Runs a case as the batch does: early first, when asked, and what failed
// or could not be prepared there all over again in order.
Outcome Convert(const Case& c, bool early) {
  const Places at(c);
  IdentityDisk disk;
  disk.AddDirectory(NativePath("in/sub"));
  disk.AddDirectory(NativePath("out"));
  if (c.contents) disk.AddFile(at.source, *c.contents);
  if (c.unwritable) disk.FaultsAt(at.destination).replace = 28;

  Outcome outcome;
  RecordingReporter reporter;
  const FilePair files{SourcePath(at.source), DestinationPath(at.destination)};
  auto conversion = std::make_unique<Conversion>(disk, *c.direction, files);
  if (early) {
    CodeOf([&] { outcome.prepared = conversion->PrepareEarly(); });
    if (!outcome.prepared) conversion = std::make_unique<Conversion>(disk, *c.direction, files);
  }
  const size_t in_order = disk.calls.size();
  outcome.code = CodeOf([&] {
    if (early) {
      conversion->Run(reporter);
    } else if (c.direction == &kExport) {
      ExportFile(disk, reporter, files.source, files.destination);
    } else {
      ImportFile(disk, reporter, files.source, files.destination);
    }
  });
  outcome.report = reporter.events;
  outcome.in_order_calls.assign(disk.calls.begin() + static_cast<ptrdiff_t>(in_order),
                                disk.calls.end());
  std::string written;
  if (disk.Contents(at.destination, &written)) outcome.written = written;
  return outcome;
}

Lines Expected(const Case& c) {
  const Places at(c);
  const std::string& s = at.source;
  const std::string& d = at.destination;
  Lines lines;
  for (const std::string& symbol : c.report) {
    if (symbol == "warnings") {
      const Lines warnings = c.direction == &kExport ? ExportWarnings(s, c.items)
                                                     : ImportWarnings(s, c.items, TxtFindings());
      EXPECT_FALSE(warnings.empty());
      for (const std::string& w : warnings) lines.push_back("warning: " + w);
    } else if (symbol == "not exist") {
      lines.push_back(Quoted(s) + " not exist.");
    } else if (symbol == "loaded") {
      lines.push_back(Quoted(s) + " was successful loaded.");
    } else if (symbol == "exported") {
      lines.push_back(Quoted(s) + " was successful exported to \"" + d + "\".");
    } else if (symbol == "saved with error") {
      lines.push_back(Quoted(s) + " was saved with error to \"" + d + "\".");
    } else if (symbol == "imported") {
      lines.push_back(Quoted(s) + " was successful imported.");
    } else if (symbol == "saved") {
      lines.push_back(Quoted(d) + " was successful saved.");
    } else {
      ADD_FAILURE() << symbol;
    }
  }
  return lines;
}

// Each "%s" takes the next path while paths are left; the rest of the
// text, a "%" that begins no "%s" among it, stays as it is.
TEST(FormatReportTest, PutsThePathsInOrder) {
  const struct {
    std::string_view report;
    std::vector<std::string_view> paths;
    std::string line;
  } cases[] = {
      {"File \"%s\" was successful loaded.", {"a/b.tbl"}, "File \"a/b.tbl\" was successful loaded."},
      {"File \"%s\" to \"%s\".", {"x", "y"}, "File \"x\" to \"y\"."},
      {"%s%s", {"ab", "c"}, "abc"},
      {"%s and %s", {"one"}, "one and %s"},
      {"%%s %", {"p"}, "%p %"},
      {"no path", {"p"}, "no path"},
      {"%s", {""}, ""},
      {"50% %s", {"%s"}, "50% %s"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatReport(c.report, c.paths), c.line) << c.report;
}

TEST(ConvertTest, ReportsWritesAndFailsInOrderWhoeverReadTheSource) {
  for (const Case& c : kCases) {
    for (bool early : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (early ? ", read early" : ", in order"));
      const Outcome outcome = Convert(c, early);
      EXPECT_EQ(outcome.report, Expected(c));
      EXPECT_EQ(outcome.written, c.written);
      EXPECT_EQ(outcome.code, c.code);
      if (!early) continue;
      // Every plain file that loads and encodes is prepared early, and the
      // conversion in order reads nothing more of it than its identity.
      const bool loads = c.contents && c.code != 2 && c.code != 7 && c.code != 9;
      EXPECT_EQ(outcome.prepared, loads);
      if (outcome.prepared) {
        const std::string source = Places(c).source;
        for (const std::string& call : outcome.in_order_calls) {
          EXPECT_TRUE(call.find(source) == std::string::npos ||
                      call == "RegularFileStamp " + source)
              << call;
        }
      }
    }
  }
}

TEST(ConvertTest, ASourceChangedSinceItWasReadEarlyIsReadAgain) {
  enum class Change {
    kSavedOver,  // by this run, keeping its identity (a save in place)
    kReplaced,   // by another program's new file
    kRewritten,  // in place by another program, to the same length: only
                 // the stamp's times tell
  };
  struct Pair {
    const Direction* direction;
    std::string before, after;
    std::string written;  // from `after`
  };
  const Pair pairs[] = {
      {&kExport, Tbl({"old"}), Tbl({"new", "two"}), "new\r\ntwo"},
      {&kImport, "old", "new\r\ntwo", Tbl({"new", "two"})},
      {&kExport, Tbl({"old", "one"}), Tbl({"new", "two"}), "new\r\ntwo"},
      {&kImport, "old\r\none", "new\r\ntwo", Tbl({"new", "two"})},
  };
  for (const Change change : {Change::kSavedOver, Change::kReplaced, Change::kRewritten}) {
    for (const Pair& way : pairs) {
      for (const bool prepares : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << "change " << static_cast<int>(change)
                     << (way.direction == &kExport ? ", export " : ", import ")
                     << way.before.size() << " bytes" << (prepares ? ", its save prepared" : ""));
        IdentityDisk disk;
        disk.prepares = prepares;
        const std::string source = NativePath("a"), destination = NativePath("b");
        disk.AddFile(source, way.before);
        Conversion conversion(disk, *way.direction,
                              {SourcePath(source), DestinationPath(destination)});
        ASSERT_TRUE(conversion.PrepareEarly());
        EXPECT_EQ(disk.HasPrepared(destination), prepares);
        SysError error = 0;
        switch (change) {
          case Change::kSavedOver:
            ASSERT_TRUE(disk.ReplaceFile(source, way.after, SaveAccess::ReadWrite, &error));
            break;
          case Change::kReplaced:
            disk.Renew(source, way.after);
            break;
          case Change::kRewritten:
            disk.Rewrite(source, way.after);
            break;
        }
        RecordingReporter reporter;
        conversion.Run(reporter);
        EXPECT_FALSE(disk.HasPrepared(destination)) << "the bytes of the old source";
        std::string written;
        ASSERT_TRUE(disk.Contents(destination, &written));
        EXPECT_EQ(written, way.written);
        EXPECT_EQ(reporter.events.size(), 2u);
      }
    }
  }
}

// A save by this run over a later source, to the same length within one
// tick of a coarse clock, leaves that source's stamp as it was: only the
// disk's record of what its saves went over tells it was changed.
TEST(ConvertTest, ASourceSavedOverWithinOneTickIsReadAgain) {
  for (const Direction* direction : {&kExport, &kImport}) {
    SCOPED_TRACE(direction == &kExport ? "export" : "import");
    const bool exports = direction == &kExport;
    IdentityDisk disk;
    disk.saves_keep_stamps = true;
    const std::string source = NativePath("a"), destination = NativePath("b");
    disk.AddFile(source, exports ? Tbl({"old"}) : "old");
    Conversion conversion(disk, *direction, {SourcePath(source), DestinationPath(destination)});
    ASSERT_TRUE(conversion.PrepareEarly());
    FileStamp before, after;
    ASSERT_TRUE(disk.RegularFileStamp(source, &before));
    SysError error = 0;
    ASSERT_TRUE(disk.ReplaceFile(source, exports ? Tbl({"new"}) : "new", SaveAccess::ReadWrite,
                                 &error));
    ASSERT_TRUE(disk.RegularFileStamp(source, &after));
    ASSERT_EQ(after, before) << "the stamp alone cannot tell";
    RecordingReporter reporter;
    conversion.Run(reporter);
    std::string written;
    ASSERT_TRUE(disk.Contents(destination, &written));
    EXPECT_EQ(written, exports ? "new" : Tbl({"new"}));
  }
}

TEST(ConvertTest, NothingButAPlainRegularFileIsReadEarly) {
  // A disk that cannot tell files apart, like a link, a device or a FIFO,
  // whose bytes an early read would take: all is left to the conversion in order.
  MemoryDisk disk;
  const std::string source = NativePath("a.tbl"), destination = NativePath("a.txt");
  disk.AddFile(source, Tbl({"x"}));
  Conversion conversion(disk, kExport, {SourcePath(source), DestinationPath(destination)});
  EXPECT_FALSE(conversion.PrepareEarly());
  EXPECT_EQ(disk.calls, Lines{});
  RecordingReporter reporter;
  conversion.Run(reporter);
  EXPECT_EQ(reporter.events.size(), 2u);
  std::string written;
  EXPECT_TRUE(disk.Contents(destination, &written));
  EXPECT_EQ(written, "x");
}

// In order, the source is looked at once: the examination opens it, and
// the load reads the file it opened. Only a source that does not open is
// looked at by name: nothing there, or a directory, is reported missing,
// and a file that will not open fails in the load, as it always did.
TEST(ConvertTest, InOrderTheSourceIsOpenedOnceForTheExaminationAndTheLoad) {
  enum class Source { kFile, kMissing, kDirectory, kUnreadable };
  const struct {
    const char* name;
    const Direction* direction;
    Source source;
    uint32_t code;  // of the failure, or 0
  } cases[] = {
      {"export of a file", &kExport, Source::kFile, 0},
      {"import of a file", &kImport, Source::kFile, 0},
      {"export of nothing", &kExport, Source::kMissing, 0},
      {"import of a directory", &kImport, Source::kDirectory, 0},
      {"export of a file that will not open", &kExport, Source::kUnreadable, 5},
      {"import of a file that will not open", &kImport, Source::kUnreadable, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDisk disk;
    const bool exporting = c.direction == &kExport;
    const std::string source = NativePath(exporting ? "a.tbl" : "a.txt");
    const std::string destination = NativePath(exporting ? "a.txt" : "a.tbl");
    if (c.source == Source::kDirectory) disk.AddDirectory(source);
    if (c.source == Source::kFile || c.source == Source::kUnreadable) {
      disk.AddFile(source, exporting ? Tbl({"x", "y"}) : "x\r\ny");
    }
    if (c.source == Source::kUnreadable) disk.FaultsAt(source).open = MemoryDisk::kDenied;
    Conversion conversion(disk, *c.direction,
                          {SourcePath(source), DestinationPath(destination)});
    RecordingReporter reporter;
    uint32_t code = 0;
    try {
      conversion.Run(reporter);
    } catch (const TblException& e) {
      code = e.Failure.code;
    }
    EXPECT_EQ(code, c.code);
    Lines looks;
    for (const std::string& call : disk.calls) {
      if (call.ends_with(" " + source)) looks.push_back(call);
    }
    const std::string open = "OpenForRead " + source, exists = "FileExists " + source;
    switch (c.source) {
      case Source::kFile: {
        EXPECT_EQ(looks, Lines{open});
        std::string written;
        EXPECT_TRUE(disk.Contents(destination, &written));
        EXPECT_EQ(written, exporting ? "x\r\ny" : Tbl({"x", "y"}));
        EXPECT_EQ(reporter.events.size(), 2u);
        break;
      }
      case Source::kMissing:
      case Source::kDirectory:
        EXPECT_EQ(looks, (Lines{open, exists}));
        EXPECT_EQ(reporter.events, Lines{"File \"" + source + "\" not exist."});
        break;
      case Source::kUnreadable:
        EXPECT_EQ(looks, (Lines{open, exists, open}));
        EXPECT_EQ(reporter.events, Lines{});
        break;
    }
  }
}

TEST(ConvertTest, AStepShortOfResourcesIsMadeAgainOnceWorkDoneEarlyGaveThemBack) {
  // The step that failed is made again, and only it: each report line
  // comes once. Where nothing was given back, the failure stands.
  for (bool at_save : {false, true}) {
    for (bool given_back : {true, false}) {
      SCOPED_TRACE(std::string(at_save ? "save" : "load") + (given_back ? "" : ", no room"));
      MemoryDisk disk;
      const std::string source = NativePath("a.tbl"), destination = NativePath("a.txt");
      disk.AddFile(source, Tbl({"x"}));
      MemoryDisk::Faults& faults = disk.FaultsAt(at_save ? destination : source);
      (at_save ? faults.replace : faults.open) = MemoryDisk::kShortOfResources;
      int asked = 0;
      auto make_room = [&] {
        ++asked;
        if (given_back) faults = MemoryDisk::Faults();
        return given_back;
      };
      Conversion conversion(disk, kExport, {SourcePath(source), DestinationPath(destination)});
      RecordingReporter reporter;
      const uint32_t code = CodeOf([&] { conversion.Run(reporter, nullptr, 0, make_room); });
      EXPECT_EQ(asked, 1);
      const Lines loaded = {FormatReport("File \"%s\" was successful loaded.", {source})};
      if (given_back) {
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(reporter.events.size(), 2u);
        EXPECT_EQ(Lines(reporter.events.begin(), reporter.events.begin() + 1), loaded);
      } else {
        EXPECT_EQ(code, at_save ? 8u : 5u);
        EXPECT_EQ(reporter.events, at_save ? loaded : Lines{});
      }
    }
  }
}

TEST(ConvertTest, ASourceRewrittenWhileItIsReadEarlyIsLeftToTheConversion) {
  for (const Direction* direction : {&kExport, &kImport}) {
    SCOPED_TRACE(direction == &kExport ? "export" : "import");
    const bool out = direction == &kExport;
    IdentityDisk disk;
    const std::string source = NativePath("a"), destination = NativePath("b");
    disk.AddFile(source, out ? Tbl({"old"}) : "old");
    disk.RewriteOnOpen(source, out ? Tbl({"new"}) : "new");
    const FilePair files{SourcePath(source), DestinationPath(destination)};
    EXPECT_FALSE(Conversion(disk, *direction, files).PrepareEarly());
    // The batch then converts it all in order.
    RecordingReporter reporter;
    Conversion(disk, *direction, files).Run(reporter);
    std::string written;
    ASSERT_TRUE(disk.Contents(destination, &written));
    EXPECT_EQ(written, out ? "new" : Tbl({"new"}));
  }
}

// The failure that ends a conversion, with what it says.
std::optional<TblFailure> FailureOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const TblException& e) {
    return e.Failure;
  }
  return std::nullopt;
}

TEST(ConvertTest, ASaveOverItsOwnSourceIsRefusedUntouched) {
  struct Refusal {
    const char* name;
    const Direction* direction;
    std::string contents;
    const char* destination;  // "a" is the source; "link" another name of it
    Lines report;             // in symbols, as above
    uint32_t code;            // 0: saved
  };
  const Refusal refusals[] = {
      {"export to itself", &kExport, Tbl({"x"}), "a", {"loaded"}, 8},
      {"export to another name of it", &kExport, Tbl({"x"}), "link", {"loaded"}, 8},
      {"import to itself", &kImport, "x", "a", {"imported"}, 6},
      {"import to another name of it", &kImport, "x", "link", {"imported"}, 6},
      // Nothing to save opens no destination.
      {"export of no entries", &kExport, Tbl({}), "a", {"loaded", "saved with error"}, 0},
  };
  for (const Refusal& r : refusals) {
    for (bool early : {false, true}) {
      SCOPED_TRACE(std::string(r.name) + (early ? ", read early" : ", in order"));
      IdentityDisk disk;
      const std::string source = NativePath("a"), destination = NativePath(r.destination);
      disk.AddFile(source, r.contents);
      disk.AddHardLink(NativePath("link"), source);
      Conversion conversion(disk, *r.direction,
                            {SourcePath(source), DestinationPath(destination)});
      if (early) {
        ASSERT_TRUE(conversion.PrepareEarly());
      }
      RecordingReporter reporter;
      const std::optional<TblFailure> failure = FailureOf([&] { conversion.Run(reporter); });
      Lines expected;
      for (const std::string& symbol : r.report) {
        if (symbol == "loaded") expected.push_back(Quoted(source) + " was successful loaded.");
        if (symbol == "imported") expected.push_back(Quoted(source) + " was successful imported.");
        if (symbol == "saved with error") {
          expected.push_back(Quoted(source) + " was saved with error to \"" + destination +
                             "\".");
        }
      }
      EXPECT_EQ(reporter.events, expected);
      std::string left;
      ASSERT_TRUE(disk.Contents(destination, &left));
      EXPECT_EQ(left, r.contents);
      ASSERT_EQ(failure.has_value(), r.code != 0);
      if (!failure) continue;
      EXPECT_EQ(failure->code, r.code);
      EXPECT_EQ(failure->step, TblStep::kSaveRefused);
      EXPECT_EQ(failure->path, destination);
      EXPECT_EQ(failure->refusal, SaveOverSourceRefusal(source));
    }
  }
}

// A file is this run's only while it stands as the run left it: another
// program may free its number and give it to a file of its own elsewhere.
TEST(ConvertTest, WrittenFilesKnowAFileByItsIdentityAndStamp) {
  std::vector<std::string> sources;
  for (size_t k = 0; k < 300; ++k) sources.push_back("source " + std::to_string(k));
  auto stamp_of = [](size_t k) {
    FileStamp stamp;
    stamp.id = FileId{k % 3, k * 7919};
    stamp.size = k;
    stamp.modified = static_cast<int64_t>(1000 + k);
    stamp.changed = static_cast<int64_t>(2000 + k);
    return stamp;
  };
  size_t looks = 0;
  WrittenFiles written(sources, [&](size_t k, FileStamp* stamp) {
    ++looks;
    *stamp = stamp_of(k);
    return k != 5;  // one whose stamp cannot be had
  });
  // Every other one with the identity its save knew, whose stamp is looked
  // up only once a file of that identity is found.
  for (size_t k = 0; k < sources.size(); ++k) {
    const FileId made = stamp_of(k).id;
    written.Add(k, k % 2 ? &made : nullptr);
  }
  EXPECT_EQ(written.Find(FileStamp{.id = FileId{0, 1}}), nullptr);
  EXPECT_EQ(looks, sources.size() / 2);
  for (size_t k = 0; k < sources.size(); ++k) {
    const std::string* found = written.Find(stamp_of(k));
    ASSERT_EQ(found ? *found : "none", k == 5 ? "none" : sources[k]) << k;
  }
  FileStamp changed = stamp_of(7);
  for (int64_t FileStamp::*time : {&FileStamp::modified, &FileStamp::changed}) {
    FileStamp other = changed;
    other.*time += 1;
    EXPECT_EQ(written.Find(other), nullptr);
  }
  FileStamp longer = changed;
  longer.size += 1;
  EXPECT_EQ(written.Find(longer), nullptr);
  EXPECT_EQ(written.Find(FileStamp{.id = FileId{0, 1}}), nullptr);
}

}  // namespace
}  // namespace strforge

namespace strforge {
namespace {

// /check and /strict on one conversion, read early or not: what is
// reported, the outcome, and that nothing is written or prepared.
TEST(ConvertTest, CheckWritesNothingAndStrictFailsAWarnedFile) {
  const std::string warned = Tbl({"a<65>b"});  // its escape text warns on export
  const std::string clean = Tbl({"ab"});
  const std::string in = NativePath("in/a.tbl"), out = NativePath("out/a.tbl.txt");
  struct Row {
    const char* name;
    RunOptions options;
    const std::string* source;
    Lines report;  // "loaded", "checked", "exported", "warning", "failure"
    std::optional<FileOutcome> outcome;  // none: raises code 11
    bool written;
  };
  RunOptions check, strict, both;
  check.check = true;
  strict.strict = true;
  both.check = both.strict = true;
  const Row rows[] = {
      {"check", check, &warned, {"warning", "loaded", "checked"}, FileOutcome::kConverted, false},
      {"strict, warned", strict, &warned, {"warning"}, std::nullopt, false},
      {"strict, clean", strict, &clean, {"loaded", "exported"}, FileOutcome::kConverted, true},
      {"both, warned", both, &warned, {"warning"}, std::nullopt, false},
      {"both, clean", both, &clean, {"loaded", "checked"}, FileOutcome::kConverted, false},
  };
  for (const Row& row : rows) {
    for (bool early : {false, true}) {
      SCOPED_TRACE(testing::Message() << row.name << (early ? ", read early" : ""));
      IdentityDisk disk;
      disk.prepares = true;
      disk.AddFile(in, *row.source);
      disk.AddDirectory(NativePath("out"));
      Conversion conversion(disk, kExport, {SourcePath(in), DestinationPath(out)}, nullptr, 0,
                            row.options);
      if (early) {
        ASSERT_TRUE(conversion.PrepareEarly());
        // A save that is skipped or refused is not written early either.
        EXPECT_EQ(disk.HasPrepared(out), row.written);
      }
      RecordingReporter reporter;
      std::optional<FileOutcome> outcome;
      const uint32_t code = CodeOf([&] { outcome = conversion.Run(reporter); });
      EXPECT_EQ(outcome, row.outcome);
      EXPECT_EQ(code, row.outcome ? 0u : 11u);
      Lines report;
      for (const std::string& event : reporter.events) {
        if (event.rfind("warning: ", 0) == 0) {
          report.push_back("warning");
        } else if (event.find(" would be exported to ") != std::string::npos) {
          report.push_back("checked");
          EXPECT_EQ(event, Quoted(in) + " would be exported to \"" + out + "\" (" +
                               std::to_string(row.source == &warned ? 6 : 2) + " bytes" +
                               ").");
        } else if (event.find(" was successful exported to ") != std::string::npos) {
          report.push_back("exported");
        } else {
          EXPECT_EQ(event, Quoted(in) + " was successful loaded.");
          report.push_back("loaded");
        }
      }
      EXPECT_EQ(report, row.report);
      std::string contents;
      EXPECT_EQ(disk.Contents(out, &contents), row.written);
    }
  }
}

TEST(ConvertTest, CheckTellsAnEmptyExportAndAnImportsSize) {
  IdentityDisk disk;
  disk.AddFile(NativePath("e.tbl"), std::string("\0\0", 2));
  disk.AddFile(NativePath("a.txt"), "x\r\nyz");
  RunOptions check;
  check.check = true;
  RecordingReporter reporter;
  EXPECT_EQ(ConvertFile(disk, reporter, kExport,
                        {SourcePath(NativePath("e.tbl")), DestinationPath(NativePath("e.txt"))},
                        check),
            FileOutcome::kNotSaved);
  EXPECT_EQ(ConvertFile(disk, reporter, kImport,
                        {SourcePath(NativePath("a.txt")), DestinationPath(NativePath("a.tbl"))},
                        check),
            FileOutcome::kConverted);
  EXPECT_EQ(reporter.events,
            (Lines{Quoted(NativePath("e.tbl")) + " was successful loaded.",
                   Quoted(NativePath("e.tbl")) + " has no entries: nothing would be exported to \"" +
                       NativePath("e.txt") + "\".",
                   Quoted(NativePath("a.txt")) + " was successful imported.",
                   Quoted(NativePath("a.tbl")) + " would be saved (9 bytes)."}));
  std::string contents;
  EXPECT_FALSE(disk.Contents(NativePath("a.tbl"), &contents));
}

}  // namespace
}  // namespace strforge
