#include "cli/convert.h"

#include <new>

#include "cli/diagnostics.h"
#include "cli/failure_wording.h"
#include "cli/wording.h"
#include "console/console.h"

namespace strforge {
namespace {

class ConsoleReporter : public Reporter {
 public:
  explicit ConsoleReporter(bool quiet) : quiet_(quiet) {}
  void Line(std::string_view line) override {
    if (!quiet_) WriteLine(line);
  }
  void Warning(std::string_view path, std::string_view warning, WarningAbout about) override {
    WriteWarnings(path, {std::string(warning)}, about);
  }
  void Failure(std::string_view line) override { WriteDiagnostic(line); }
  void Note(std::string_view line) override { WriteDiagnostic(line); }

 private:
  const bool quiet_;
};

}  // namespace

Reporter& StdReporter(bool quiet) {
  static ConsoleReporter reporter(false);
  static ConsoleReporter quiet_reporter(true);
  return quiet ? quiet_reporter : reporter;
}

const std::string* WrittenFiles::Find(const FileStamp& file) {
  for (size_t k : unlooked_) {
    FileStamp stamp;
    if (look_(k, &stamp)) files_[stamp.id] = {stamp, k};
  }
  unlooked_.clear();
  const auto known = known_.find(file.id);
  if (known != known_.end()) {
    FileStamp stamp;
    if (look_(known->second, &stamp)) files_[stamp.id] = {stamp, known->second};
    known_.erase(known);
  }
  auto written = files_.find(file.id);
  if (written == files_.end() || !(written->second.stamp == file)) return nullptr;
  return &sources_[written->second.source];
}

Conversion::Conversion(Disk& disk, const Direction& direction, FilePair files,
                       WrittenFiles* written, size_t index, const RunOptions& options)
    : disk_(disk), direction_(direction), files_(std::move(files)), written_(written),
      index_(index), options_(options), table_(NewTable()) {}

std::unique_ptr<TTblFile> Conversion::NewTable() const {
  auto table = std::make_unique<TTblFile>(disk_);
  table->TxtCodePage = direction_.code_page;
  return table;
}

bool Conversion::PrepareEarly(bool name_now) {
  for (Step step : direction_.steps) {
    if (!RunsEarly(step)) continue;
    if (!ReadStep(step, /*early=*/true)) return false;
    done_[static_cast<size_t>(step)] = true;
    // The file read must be the one the path named when it was looked at;
    // bytes that change while they are read change its stamp, which the
    // look in order finds (StillCurrent).
    FileStamp read;
    if (step == Step::kLoad && !(table_->LoadedStamp(&read) && read == source_stamp_)) {
      return false;
    }
  }
  // Nothing is written early for a save that /check skips, or that
  // /strict is to refuse for the warnings it knows of.
  const bool warned = !warnings_.empty() || !direction_.batch_warning(files_).empty();
  if (options_.check || (options_.strict && warned)) return true;
  prepared_ = disk_.PrepareSave(files_.destination.str(), bytes_, name_now);
  return true;
}

FileOutcome Conversion::Run(Reporter& reporter, const DirectoryFailure* missing_directory,
                            size_t warnings_before, const std::function<bool()>& make_room) {
  missing_directory_ = missing_directory;
  warnings_before_ = warnings_before;
  for (;;) {
    try {
      return RunSteps(reporter);
    } catch (const TblException& failure) {
      if (!disk_.ShortOfResources(failure.Failure.sys_error) || !MakeRoom(make_room)) throw;
    } catch (const std::bad_alloc&) {
      if (!MakeRoom(make_room)) {
        DiagnoseOutOfMemory(files_.source.str());
        throw;
      }
    }
  }
}

bool Conversion::MakeRoom(const std::function<bool()>& make_room) {
  const bool own = prepared_ != nullptr;
  prepared_.reset();
  const bool ahead = make_room && make_room();
  return own || ahead;
}

FileOutcome Conversion::RunSteps(Reporter& reporter) {
  // A source gone or replaced since it was read early is converted as if
  // nothing had been read: reported missing, say.
  if (!started_ && done_[static_cast<size_t>(Step::kExamine)] && !StillCurrent()) Restart();
  started_ = true;
  for (Step step : direction_.steps) {
    const size_t at = static_cast<size_t>(step);
    if (done_[at] || finished_[at]) continue;
    if (!Do(step, reporter)) return FileOutcome::kMissing;  // only the examination ends it
    finished_[at] = true;
  }
  return saved_ ? FileOutcome::kConverted : FileOutcome::kNotSaved;
}

bool Conversion::ReadStep(Step step, bool early) {
  const std::string& source = files_.source.str();
  switch (step) {
    case Step::kExamine:
      // Early, only a plain regular file will do, and its stamp is what is
      // confirmed later. In order, anything that is no directory is read.
      if (early) return disk_.RegularFileStamp(source, &source_stamp_);
      if (source_found_) return *source_found_;
      return OpenSource();
    case Step::kLoad:
      direction_.load(*table_, files_.source);
      return true;
    case Step::kCheck:
      warnings_ = direction_.check(source, *table_);
      return true;
    case Step::kEncode:
      bytes_ = direction_.encode(*table_, files_);
      return true;
    default:
      return false;  // the other steps never run early
  }
}

bool Conversion::Do(Step step, Reporter& reporter) {
  const std::string& source = files_.source.str();
  if (RunsEarly(step)) {
    if (ReadStep(step, /*early=*/false)) return true;
    // Only the examination ends a conversion: nothing at all is there.
    reporter.Line(FormatReport("File \"%s\" not exist.", {source}));
    return false;
  }
  switch (step) {
    case Step::kWarn:
      for (const std::string& warning : warnings_) {
        reporter.Warning(source, warning, WarningAbout::File);
      }
      if (direction_.note) {
        const std::string note = direction_.note(*table_);
        if (!note.empty()) reporter.Note(PrintablePath(source) + ": " + note);
      }
      // With /strict a file that got a warning fails here, before any of
      // it is written.
      if (options_.strict && warnings_before_ + warnings_.size() > 0) {
        table_->RaiseWarned(source, warnings_before_ + warnings_.size());
      }
      return true;
    case Step::kReportLoaded:
      reporter.Line(direction_.loaded_line(files_));
      return true;
    case Step::kSave:
      // /check examines no destination and writes nothing.
      saved_ = options_.check ? direction_.writes(*table_) : Save();
      return true;
    case Step::kReportSaved:
      reporter.Line(options_.check ? direction_.checked_line(files_, saved_, bytes_.size())
                                   : direction_.saved_line(files_, saved_));
      return true;
    default:
      return false;  // the early steps are above
  }
}

bool Conversion::Save() {
  const std::string& destination = files_.destination.str();
  std::unique_ptr<SaveHandle> handle =
      table_->ExamineSave(direction_.saves, destination, missing_directory_, prepared_.get());
  if (!handle) return false;
  if (const FileStamp* existing = handle->existing()) {
    std::string refusal = Refusal(*existing);
    if (!refusal.empty()) table_->RefuseSave(direction_.saves, destination, std::move(refusal));
  }
  table_->SaveThrough(direction_.saves, *handle, bytes_);
  if (written_ && handle->keeps_bytes()) written_->Add(index_, handle->made());
  return true;
}

std::string Conversion::Refusal(const FileStamp& existing) {
  // Read early, the source is the file confirmed since; else it is looked
  // up now, which only a destination that exists costs.
  FileId source = source_stamp_.id;
  const bool known = done_[static_cast<size_t>(Step::kExamine)] ||
                     disk_.FileIdentity(files_.source.str(), &source);
  if (known && existing.id == source) return SaveOverSourceRefusal(files_.source.str());
  const std::string* earlier = written_ ? written_->Find(existing) : nullptr;
  if (earlier) return WrittenBeforeRefusal(*earlier, files_.source.str());
  return std::string();
}

bool Conversion::OpenSource() {
  // What opens is no directory: the load reads the file opened here, and
  // the one look serves both. What does not open is looked at by name, so
  // that a file that exists but cannot be read fails in the load, as ever.
  const std::string& source = files_.source.str();
  SysError error = 0;
  std::unique_ptr<InputFile> file = disk_.OpenForRead(source, &error);
  if (!file) return disk_.FileExists(source);
  table_->GiveOpened(source, std::move(file));
  return true;
}

bool Conversion::StillCurrent() {
  FileStamp now;
  return !disk_.SavedOver(source_stamp_.id) &&
         disk_.RegularFileStamp(files_.source.str(), &now) && now == source_stamp_;
}

void Conversion::Restart() {
  done_ = {};
  prepared_.reset();
  table_ = NewTable();
  warnings_.clear();
  bytes_ = std::string();
}

FileOutcome ConvertFile(Disk& disk, Reporter& reporter, const Direction& direction,
                    const FilePair& files, const RunOptions& options) {
  return Conversion(disk, direction, files, nullptr, 0, options).Run(reporter);
}

void ExportFile(Disk& disk, Reporter& reporter, const SourcePath& tbl,
                const DestinationPath& txt) {
  ConvertFile(disk, reporter, kExport, {tbl, txt});
}

void ImportFile(Disk& disk, Reporter& reporter, const SourcePath& txt,
                const DestinationPath& tbl) {
  ConvertFile(disk, reporter, kImport, {txt, tbl});
}

}  // namespace strforge
