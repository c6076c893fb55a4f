#include "cli/batch.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/failure_wording.h"
#include "cli/path_warnings.h"
#include "cli/prefetch.h"
#include "cli/warnings.h"
#include "fsutil/paths.h"
#include "fsutil/search.h"

namespace strforge {
namespace {

// What the search could not see, and a search that found nothing, are
// told before the first conversion.
void WarnAboutSearch(Disk& disk, Reporter& reporter, const std::string& dir,
                     const std::string& mask, const std::vector<std::string>& found,
                     const std::vector<SearchGap>& gaps) {
  for (const SearchGap& gap : gaps) {
    const std::string reason = gap.error != 0 ? disk.ErrorText(gap.error) : std::string();
    reporter.Warning(gap.dir, SearchGapWarning(gap, reason, disk.PathLimit()),
                     WarningAbout::Directory);
  }
  if (found.empty()) {
    // Where "\\" separates, a "/" typed as a separator stays in the mask.
    const bool slash_in_name =
        NativePaths().separator != '/' && mask.find('/') != std::string::npos;
    reporter.Warning(dir, NoMatchWarning(dir, mask, HasWildcards(dir), slash_in_name),
                     WarningAbout::Directory);
  }
}

// What a single file's conversion will not do that its user may think it
// does, told before it: a source it reports missing, with the reason (the
// report line says only "not exist"), and a new destination without a "."
// that becomes a file, where a directory for a tree may have been meant
// (a mask that the shell expanded into the one file it matched).
// Returns how many it told, which /strict counts against the file; *found
// is whether the source names a file, for the conversion not to look again.
size_t WarnAboutSingleFile(Disk& disk, Reporter& reporter, const Direction& direction,
                           const FilePair& files, bool writes, bool* found) {
  const std::string& source = files.source.str();
  const bool exporting = direction.saves == TblForm::kTxt;
  const char separator = NativePaths().separator;
  *found = disk.FileExists(source);
  if (!*found) {
    std::string warning;
    SysError error = 0;
    if (source.size() > disk.PathLimit()) {
      warning = PathTooLongWarning(source, disk.PathLimit());
    } else if (disk.DirectoryExists(source)) {
      warning = SourceIsADirectoryWarning(source, exporting, separator);
    } else if (!disk.OpenForRead(source, &error)) {
      warning = MissingSourceWarning(source, error != 0 ? disk.ErrorText(error) : "", error);
    } else {
      warning = MissingSourceWarning(source, "", 0);
    }
    reporter.Warning(source, warning, WarningAbout::File);
    return 1;
  }
  const std::string& destination = files.destination.str();
  const std::string name = ExtractNamePart(destination);
  if (writes && !name.empty() && name.find('.') == std::string::npos &&
      !disk.FileExists(destination) && !disk.DirectoryExists(destination)) {
    reporter.Warning(destination, FileNotDirectoryWarning(destination, exporting, separator),
                     WarningAbout::File);
    return 1;
  }
  return 0;
}

// How many of the next conversions may be prepared while one is saved.
constexpr size_t kPrefetchWindow = 32;

// The names, folded to one case, that the directories of the batch's
// destinations take, each of their parents included. A worker gives a
// prepared file its name early where nothing stands there (Disk::PrepareSave),
// but never one of these: in order, an earlier file may make a directory
// there first, which a file named early would have stood in the way of.
std::set<std::string> DirectoryNames(size_t count,
                                     const std::function<std::string(size_t)>& destination) {
  std::set<std::string> names;
  std::string last_dir;
  for (size_t k = 0; k < count; ++k) {
    std::string dir = ExtractDirPart(destination(k));
    if (dir == last_dir) continue;  // the files of one directory come in a row
    for (size_t at = 1; at < dir.size(); ++at) {
      if (dir[at] != '/' && dir[at] != NativePaths().separator) continue;
      std::string name = dir.substr(0, at);
      FoldAsciiCase(name);
      names.insert(std::move(name));
    }
    last_dir = std::move(dir);
  }
  return names;
}

// Runs one conversion and counts it. A failure goes on up, unless the run
// goes on past it; then its line is reported and, with /keep, the first
// failure is kept for the end of the run. `make_room` frees what work
// done early holds, for a step short of it (Conversion::Run).
void CountedRun(Disk& disk, Reporter& reporter, Conversion& conversion,
                const DirectoryFailure* missing_directory, size_t warnings_before, bool go_on,
                bool keep, RunTally& tally, const std::function<bool()>& make_room = nullptr) {
  const std::string& source = conversion.files().source.str();
  try {
    tally.Add(conversion.Run(reporter, missing_directory, warnings_before, make_room), source);
  } catch (const TblException& failure) {
    if (!go_on) {
      tally.Failed(source);
      throw;
    }
    const TblFailure& f = failure.Failure;
    reporter.Failure(FailureLine(f, f.sys_error != 0 ? disk.ErrorText(f.sys_error) : ""));
    tally.Failed(source, keep ? std::current_exception() : nullptr);
  } catch (...) {
    tally.Failed(source);
    throw;
  }
}

// Gathers every match of the source below its directory first, then
// converts each one, so files written by this run are never picked up.
// The conversions happen one by one, in order, as they are reported; only
// the steps that read may be done earlier, by other threads.
void ConvertTree(Disk& disk, Reporter& reporter, const Direction& direction,
                 const FilePair& tree, std::optional<size_t> threads, const RunOptions& options,
                 RunTally& tally) {
  const std::string dir = ExtractDirPart(tree.source.str());
  const std::string mask = ExtractNamePart(tree.source.str());
  std::vector<std::string> found;
  std::vector<SearchGap> gaps;
  FindFilesRecursive(disk, dir, mask, &found, NativePaths(), &gaps);
  WarnAboutSearch(disk, reporter, dir, mask, found, gaps);
  tally.Start(found.size(), true);
  auto files_of = [&](size_t k) {
    return FilePair{SourcePath(found[k]),
                    direction.batch_destination(tree.destination,
                                                std::string_view(found[k]).substr(dir.size()))};
  };

  // Touched only by the conversions, one by one in order, on this thread.
  WrittenFiles written(found, [&](size_t k, FileStamp* stamp) {
    return disk.StampOf(files_of(k).destination.str(), stamp);
  });
  const size_t workers = found.size() < 2 ? 0 : threads ? *threads : PrefetchThreads();
  // On several CPUs a new file may take its name as soon as it is
  // written; an earlier save that meets it under another of its names
  // (case folded, a link) takes the name back, as in order it found
  // nothing there.
  const std::set<std::string> directories =
      workers == 0 ? std::set<std::string>()
                   : DirectoryNames(found.size(),
                                    [&](size_t k) { return files_of(k).destination.str(); });
  const auto name_early = [&](const FilePair& files) {
    if (workers == 0) return false;
    std::string name = files.destination.str();
    FoldAsciiCase(name);
    return directories.count(name) == 0;
  };
  // Descriptors or memory that a worker cannot have stop the work done
  // early: the batch goes on in order, with all that the workers held.
  Prefetch<Conversion> prefetch(found.size(), workers, kPrefetchWindow, [&](size_t k) {
    FilePair files = files_of(k);
    const bool name_now = name_early(files);
    auto conversion =
        std::make_unique<Conversion>(disk, direction, std::move(files), &written, k, options);
    try {
      if (!conversion->PrepareEarly(name_now)) conversion.reset();
    } catch (const TblException& failure) {
      if (disk.ShortOfResources(failure.Failure.sys_error)) throw OutOfResources();
      throw;
    }
    return conversion;
  });
  const std::function<bool()> make_room = [&] { return prefetch.Stop(); };

  std::string ready_dir;
  for (size_t k = 0; k < found.size(); ++k) {
    FilePair files = files_of(k);
    // Files of one directory come in a row: one check serves them all. A
    // directory that could not be made is what that file's save fails
    // with; the next file of it tries again.
    std::string destination_dir = ExtractDirPart(files.destination.str());
    DirectoryFailure failed;
    if (!options.check && destination_dir != ready_dir) {
      ready_dir.clear();
      if (ForceDirectories(disk, destination_dir, NativePaths(), &failed)) {
        ready_dir = std::move(destination_dir);
      }
    }
    const DirectoryFailure* missing_directory = failed.dir.empty() ? nullptr : &failed;
    const std::string warning = direction.batch_warning(files);
    if (!warning.empty()) reporter.Warning(files.source.str(), warning, WarningAbout::File);
    std::unique_ptr<Conversion> conversion = prefetch.Take(k);
    if (!conversion) {
      conversion =
          std::make_unique<Conversion>(disk, direction, std::move(files), &written, k, options);
    }
    CountedRun(disk, reporter, *conversion, missing_directory, warning.empty() ? 0 : 1,
               options.check || options.keep_going, options.keep_going && !options.check, tally,
               make_room);
    prefetch.Recycle(std::move(conversion));
  }
}

}  // namespace

void ConvertBatch(Disk& disk, Reporter& reporter, const Direction& direction,
                  const FilePair& files, std::optional<size_t> threads,
                  const RunOptions& options, RunTally* tally) {
  RunTally own;
  if (!tally) tally = &own;
  const FilePair expanded{SourcePath(ExpandPath(disk, files.source.str())),
                          DestinationPath(ExpandPath(disk, files.destination.str()))};
  if (!HasWildcards(expanded.source.str())) {
    bool found = false;
    const size_t warned =
        WarnAboutSingleFile(disk, reporter, direction, expanded, !options.check, &found);
    tally->Start(1, false);
    Conversion conversion(disk, direction, expanded, nullptr, 0, options);
    conversion.SourceFound(found);
    CountedRun(disk, reporter, conversion, nullptr, warned, options.check, false, *tally);
    return;
  }
  ConvertTree(disk, reporter, direction, expanded, threads, options, *tally);
}

void ExportBatch(Disk& disk, Reporter& reporter, const SourcePath& tbl,
                 const DestinationPath& txt, const RunOptions& options, RunTally* tally) {
  Direction direction = options.po ? kExportPo : kExport;
  direction.code_page = options.code_page;
  ConvertBatch(disk, reporter, direction, {tbl, txt}, std::nullopt, options, tally);
}

void ImportBatch(Disk& disk, Reporter& reporter, const SourcePath& txt,
                 const DestinationPath& tbl, const RunOptions& options, RunTally* tally) {
  Direction direction = options.po ? kImportPo : kImport;
  direction.code_page = options.code_page;
  ConvertBatch(disk, reporter, direction, {txt, tbl}, std::nullopt, options, tally);
}

}  // namespace strforge
