// One conversion, as one road of steps (see cli/direction.h) that the
// single-file drivers and the batch both take: one load and one save on a
// table of its own, with a report line after each.
//
// The steps that only read may run ahead, on another thread, before the
// conversion's turn; in its turn, whatever was not done ahead, or no longer
// holds, runs on the calling thread in the road's order. Who ran a step
// changes nothing that is printed or written.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/direction.h"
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
};

// Report lines through the process's console, warnings as diagnostics;
// `quiet`, no report lines at all.
Reporter& StdReporter(bool quiet = false);

// The files a batch has written, by identity, each with the source that was
// converted into it: no file is written twice by one run. A file's identity
// is looked up only when a save finds a file already there, which a batch
// into a new tree never does; and its room is made once.
class WrittenFiles {
 public:
  static constexpr size_t npos = static_cast<size_t>(-1);
  // The identity of the file that source `k` was converted into.
  using Identify = std::function<bool(size_t k, FileId* id)>;

  // For a batch of these sources, each written at most once.
  WrittenFiles(const std::vector<std::string>& sources, Identify identify);
  // Source `k` was converted into its destination.
  void Add(size_t k) {
    if (written_.size() <= k) written_.resize(k + 1);
    written_[k] = true;
  }
  // The source converted into the file `id`, or npos. The files written
  // since the last call are looked up first, each once.
  size_t Find(const FileId& id);
  const std::string& Source(size_t k) const { return sources_[k]; }

 private:
  struct Slot {
    FileId id;
    size_t source = npos;  // npos: free
  };
  size_t Start(const FileId& id) const;
  void Insert(const FileId& id, size_t k);

  const std::vector<std::string>& sources_;
  const Identify identify_;
  std::vector<bool> written_;    // by source: converted into its destination
  size_t looked_up_ = 0;         // the sources below it are in slots_
  std::vector<Slot> slots_;      // open addressing, never more than half full; made
                                 // at the first Find
};

class Conversion {
 public:
  // A save over the source itself is refused; so is one over a file in
  // `written`, which learns of the file this conversion of its source
  // `index` writes.
  Conversion(Disk& disk, const Direction& direction, FilePair files,
             WrittenFiles* written = nullptr, size_t index = 0);
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;

  const FilePair& files() const { return files_; }

  // Runs the steps that may run ahead, on any thread, before the turn.
  // False when the source is no plain regular file: what is read of it
  // could not be confirmed in the turn (and reading a FIFO would take its
  // bytes), so all is left to the turn; false too when the source changed
  // while it was read. A failing step raises, and the turn then does it
  // again in its place. Where every step ran, the save is prepared too, if
  // the disk can (Disk::PrepareSave).
  bool PrepareAhead();

  // The conversion in its turn: every step not done ahead, in order, on
  // this thread. Raises what a step raises; memory exhausted is told with
  // the source's path first. Given the directory that could not be made
  // for the destination, the save fails with it.
  void Run(Reporter& reporter, const DirectoryFailure* missing_directory = nullptr);

 private:
  // Runs one step, ahead of the turn when `reporter` is null; false when
  // the road ends there.
  bool Do(Step step, Reporter* reporter);
  void RunSteps(Reporter& reporter);
  // Whether what was done ahead still holds: the source has the stamp it
  // had then, and no save of this disk has replaced or overwritten it.
  bool StillCurrent();
  // Forgets what was done ahead.
  void Restart();

  // What the save must not write over.
  class Guard : public TblSaveGuard {
   public:
    explicit Guard(Conversion& conversion) : conversion_(conversion) {}
    bool MayWrite(const FileId& existing) override;
    void Wrote() override;
    void Refusal(TblFailure* failure) const override;

   private:
    Conversion& conversion_;
    TblStep refused_ = TblStep::kRaised;  // kRaised: nothing refused
    size_t earlier_ = WrittenFiles::npos;  // the source that wrote the file before
  };

  Disk& disk_;
  const Direction& direction_;
  const FilePair files_;
  WrittenFiles* const written_;
  const size_t index_;
  Guard guard_{*this};

  std::array<bool, kStepCount> done_{};  // by step, done ahead
  FileStamp source_stamp_;               // the source ahead, before it was read
  std::unique_ptr<TTblFile> table_;
  std::vector<std::string> warnings_;
  std::string bytes_;
  // The save of bytes_ written ahead, for the turn to link in; it goes
  // before bytes_ does.
  std::unique_ptr<PreparedSave> prepared_;
  bool saved_ = false;
  const DirectoryFailure* missing_directory_ = nullptr;  // for the turn's save
};

// Converts one file, all of it in turn.
void ConvertFile(Disk& disk, Reporter& reporter, const Direction& direction,
                 const FilePair& files);

// Converts the .tbl file `tbl` into the text file `txt`.
void ExportFile(Disk& disk, Reporter& reporter, const SourcePath& tbl,
                const DestinationPath& txt);
// Converts the text file `txt` into the .tbl file `tbl`.
void ImportFile(Disk& disk, Reporter& reporter, const SourcePath& txt,
                const DestinationPath& tbl);

}  // namespace strforge
