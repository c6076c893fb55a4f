// One conversion, as the steps of its direction (cli/direction.h) that the
// single-file drivers and the batch both take: one load and one save on a
// table of its own, with a report line after each.
//
// The steps that only read may run early, on another thread; when the
// conversion is run, whatever was not done early, or no longer holds, runs
// on the calling thread, in order. Who ran a step changes nothing that is
// printed or written.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/direction.h"
#include "cli/run_options.h"
#include "cli/run_summary.h"
#include "cli/warnings.h"
#include "fsutil/disk.h"
#include "tbl/tbl_file.h"

namespace strforge {

// Where a conversion tells what it did.
class Reporter {
 public:
  virtual ~Reporter() = default;
  // A report line, for standard output.
  virtual void Line(std::string_view line) = 0;
  // A warning line about `path` (its "PATH: warning: " head included), for
  // standard error, counted for the line that ends the run.
  virtual void Warning(std::string_view path, std::string_view warning, WarningAbout about) = 0;
  // The line that explains why a file failed (without "strforge: "), for
  // standard error, where the run goes on past the failure.
  virtual void Failure(std::string_view line) = 0;
  // A line of information about a file (its "PATH: " head included), for
  // standard error; no warning, so not counted.
  virtual void Note(std::string_view line) = 0;
};

// Report lines through the process's console, warnings as diagnostics;
// `quiet`, no report lines at all.
Reporter& StdReporter(bool quiet = false);

// The files a batch has written, each with its stamp and the source that
// was converted into it, so that no file is written twice by one run. The
// stamps are looked up by name, and only when a save finds a file already
// there (which a batch into a new tree never does), not at every save; a
// file whose identity its save knew only when a file of that identity is
// found.
class WrittenFiles {
 public:
  // The stamp of the file that source `k` was converted into, as it is now.
  using Look = std::function<bool(size_t k, FileStamp* stamp)>;

  WrittenFiles(const std::vector<std::string>& sources, Look look)
      : sources_(sources), look_(std::move(look)) {}
  // Source `k` was converted into its destination, the file `made` where
  // the save knew it.
  void Add(size_t k, const FileId* made = nullptr) {
    if (made) {
      known_[*made] = k;
    } else {
      unlooked_.push_back(k);
    }
  }
  // The source converted into the file that stands as `file` now, or null:
  // a file of another identity, or of this one but changed since (its
  // number freed and given again, say, by another program), is none of
  // this run's.
  const std::string* Find(const FileStamp& file);

 private:
  const std::vector<std::string>& sources_;
  const Look look_;
  std::vector<size_t> unlooked_;     // added since the last Find
  std::map<FileId, size_t> known_;  // added with their identity, not looked at yet
  struct Written {
    FileStamp stamp;
    size_t source;
  };
  std::map<FileId, Written> files_;
};

class Conversion {
 public:
  // A save over the source itself is refused; so is one over a file in
  // `written`, which learns of the file this conversion of its source
  // `index` writes. Of `options`, /check skips the save (and reports what
  // it would write), /strict fails a file that got a warning.
  Conversion(Disk& disk, const Direction& direction, FilePair files,
             WrittenFiles* written = nullptr, size_t index = 0,
             const RunOptions& options = RunOptions());
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;

  const FilePair& files() const { return files_; }

  // Runs the steps that may run early, on any thread, before the
  // conversion is run. False when the source is no plain regular file:
  // what is read of it could not be confirmed later (and reading a FIFO
  // would take its bytes), so all is left to Run; false too when the
  // source changed while it was read. A failing step raises, and Run then
  // does it again in its place. Where every step ran, the save is
  // prepared too, if the disk can (Disk::PrepareSave), and with
  // `name_now` given its name at once where nothing stands there.
  bool PrepareEarly(bool name_now = false);

  // The caller has just asked whether the source names a file: the
  // examination in order takes that answer instead of asking again.
  void SourceFound(bool found) { source_found_ = found; }

  // The conversion, in order: every step not done early, on this thread.
  // Raises what a step raises; memory exhausted is told with the source's
  // path first. Given the directory that could not be made for the
  // destination, the save fails with it. `warnings_before` counts the
  // warnings about the file given before it was run, which /strict counts
  // with its own. A step that finds no descriptor or memory left is made
  // again, once `make_room` has freed what work done early held (it says
  // whether it freed any), and so is one for which this conversion's own
  // prepared save is given up.
  FileOutcome Run(Reporter& reporter, const DirectoryFailure* missing_directory = nullptr,
                  size_t warnings_before = 0, const std::function<bool()>& make_room = nullptr);

 private:
  // The steps that only read; false when the conversion ends there.
  bool ReadStep(Step step, bool early);
  // Runs one step in order; false when the conversion ends there.
  bool Do(Step step, Reporter& reporter);
  FileOutcome RunSteps(Reporter& reporter);
  // The save: the destination examined, refused where it is the source or
  // a file this run wrote, else written. False where the table has
  // nothing to save.
  bool Save();
  // Why the save over the file `existing` is refused, or "" where it may go on.
  std::string Refusal(const FileStamp& existing);
  // The examination in order: whether the source opens, or else names a
  // file; an open source is handed to the load.
  bool OpenSource();
  // Whether what was done early still holds: the source has the stamp it
  // had then, and no save of this disk has replaced or overwritten it.
  bool StillCurrent();
  // Forgets what was done early.
  void Restart();
  // Frees what work done early holds, this conversion's prepared save with it,
  // before a step short of descriptors or memory is made again; false
  // where nothing was freed.
  bool MakeRoom(const std::function<bool()>& make_room);
  // A table of its own, its .txt through the direction's code page.
  std::unique_ptr<TTblFile> NewTable() const;

  Disk& disk_;
  const Direction& direction_;
  const FilePair files_;
  WrittenFiles* const written_;
  const size_t index_;
  const RunOptions options_;

  std::array<bool, kStepCount> done_{};      // by step, done early
  std::array<bool, kStepCount> finished_{};  // by step, done in order
  bool started_ = false;                     // Run has begun the steps
  FileStamp source_stamp_;               // the source, before it was read early
  std::unique_ptr<TTblFile> table_;
  std::vector<std::string> warnings_;
  std::string bytes_;
  std::unique_ptr<PreparedSave> prepared_;  // the ticket of the save written early
  std::optional<bool> source_found_;        // SourceFound's answer
  bool saved_ = false;
  const DirectoryFailure* missing_directory_ = nullptr;  // for the save
  size_t warnings_before_ = 0;                           // for /strict
};

// Converts one file, all of it in order.
FileOutcome ConvertFile(Disk& disk, Reporter& reporter, const Direction& direction,
                    const FilePair& files, const RunOptions& options = RunOptions());

// Converts the .tbl file `tbl` into the text file `txt`.
void ExportFile(Disk& disk, Reporter& reporter, const SourcePath& tbl,
                const DestinationPath& txt);
// Converts the text file `txt` into the .tbl file `tbl`.
void ImportFile(Disk& disk, Reporter& reporter, const SourcePath& txt,
                const DestinationPath& tbl);

}  // namespace strforge
