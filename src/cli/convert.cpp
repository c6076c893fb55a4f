#include "cli/convert.h"

#include <new>

#include "cli/failure_wording.h"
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

 private:
  const bool quiet_;
};

}  // namespace

Reporter& StdReporter(bool quiet) {
  static ConsoleReporter reporter(false);
  static ConsoleReporter quiet_reporter(true);
  return quiet ? quiet_reporter : reporter;
}

WrittenFiles::WrittenFiles(const std::vector<std::string>& sources, Identify identify)
    : sources_(sources), identify_(std::move(identify)) {}

size_t WrittenFiles::Start(const FileId& id) const {
  const uint64_t mixed = (id.index ^ (id.volume * 0x9E3779B97F4A7C15u)) * 0xFF51AFD7ED558CCDu;
  return static_cast<size_t>(mixed >> 32) & (slots_.size() - 1);
}

void WrittenFiles::Insert(const FileId& id, size_t k) {
  size_t at = Start(id);
  while (slots_[at].source != npos && !(slots_[at].id == id)) at = (at + 1) & (slots_.size() - 1);
  slots_[at] = {id, k};
}

size_t WrittenFiles::Find(const FileId& id) {
  if (slots_.empty()) {
    // Made on first use, once, for every source: a batch whose saves never
    // find a file where they write (a new tree) never needs it.
    size_t room = 4;
    while (room < 2 * sources_.size()) room *= 2;
    slots_.resize(room);
  }
  for (; looked_up_ < written_.size(); ++looked_up_) {
    FileId written;
    if (written_[looked_up_] && identify_(looked_up_, &written)) Insert(written, looked_up_);
  }
  for (size_t at = Start(id); slots_[at].source != npos; at = (at + 1) & (slots_.size() - 1)) {
    if (slots_[at].id == id) return slots_[at].source;
  }
  return npos;
}

Conversion::Conversion(Disk& disk, const Direction& direction, FilePair files,
                       WrittenFiles* written, size_t index)
    : disk_(disk), direction_(direction), files_(std::move(files)), written_(written),
      index_(index), table_(std::make_unique<TTblFile>(disk)) {}

bool Conversion::PrepareAhead() {
  for (Step step : direction_.road) {
    if (!RunsAhead(step)) continue;
    if (!Do(step, nullptr)) return false;
    done_[static_cast<size_t>(step)] = true;
    // Bytes that changed while they were read are no load of one file: the
    // file read must stand, once read, as the path's file stood before.
    FileStamp read;
    if (step == Step::kLoad && !(table_->LoadedStamp(&read) && read == source_stamp_)) {
      return false;
    }
  }
  prepared_ = disk_.PrepareSave(files_.destination.str(), bytes_);
  return true;
}

void Conversion::Run(Reporter& reporter, const DirectoryFailure* missing_directory) {
  missing_directory_ = missing_directory;
  try {
    RunSteps(reporter);
  } catch (const std::bad_alloc&) {
    DiagnoseOutOfMemory(files_.source.str());
    throw;
  }
}

void Conversion::RunSteps(Reporter& reporter) {
  // A source gone or replaced since it was read ahead is converted as if
  // nothing had been read: reported missing, say.
  if (done_[static_cast<size_t>(Step::kExamine)] && !StillCurrent()) Restart();
  for (Step step : direction_.road) {
    if (done_[static_cast<size_t>(step)]) continue;
    if (!Do(step, &reporter)) return;
  }
}

bool Conversion::Do(Step step, Reporter* reporter) {
  const std::string& source = files_.source.str();
  switch (step) {
    case Step::kExamine:
      // Ahead, only a plain regular file will do, and its identity is what
      // the turn confirms. In the turn, anything that is no directory is
      // read; nothing at all is reported, and ends the road.
      if (!reporter) return disk_.RegularFileStamp(source, &source_stamp_);
      if (disk_.FileExists(source)) return true;
      reporter->Line(FormatReport("File \"%s\" not exist.", {source}));
      return false;
    case Step::kLoad:
      direction_.load(*table_, files_.source);
      return true;
    case Step::kCheck:
      warnings_ = direction_.check(source, *table_);
      return true;
    case Step::kEncode:
      bytes_ = direction_.encode(*table_, files_.destination);
      return true;
    case Step::kWarn:
      for (const std::string& warning : warnings_) {
        reporter->Warning(source, warning, WarningAbout::File);
      }
      return true;
    case Step::kReportLoaded:
      reporter->Line(direction_.loaded_line(files_));
      return true;
    case Step::kSave:
      saved_ = direction_.save(*table_, files_.destination, bytes_, missing_directory_, &guard_);
      return true;
    case Step::kReportSaved:
      reporter->Line(direction_.saved_line(files_, saved_));
      return true;
  }
  return false;
}

bool Conversion::StillCurrent() {
  FileStamp now;
  return !disk_.SavedOver(source_stamp_.id) &&
         disk_.RegularFileStamp(files_.source.str(), &now) && now == source_stamp_;
}

bool Conversion::Guard::MayWrite(const FileId& existing) {
  // Read ahead, the source is the file confirmed in the turn; else it is
  // looked up now, which only a destination that exists costs.
  FileId source = conversion_.source_stamp_.id;
  const bool known = conversion_.done_[static_cast<size_t>(Step::kExamine)] ||
                     conversion_.disk_.FileIdentity(conversion_.files_.source.str(), &source);
  if (known && existing == source) {
    refused_ = TblStep::kSaveIsSource;
    return false;
  }
  if (conversion_.written_) {
    earlier_ = conversion_.written_->Find(existing);
    if (earlier_ != WrittenFiles::npos) {
      refused_ = TblStep::kSaveWrittenBefore;
      return false;
    }
  }
  return true;
}

void Conversion::Guard::Wrote() {
  if (conversion_.written_) conversion_.written_->Add(conversion_.index_);
}

void Conversion::Guard::Refusal(TblFailure* failure) const {
  if (refused_ == TblStep::kRaised) return;
  failure->step = refused_;
  failure->source = conversion_.files_.source.str();
  if (earlier_ != WrittenFiles::npos) {
    failure->earlier_source = conversion_.written_->Source(earlier_);
  }
}

void Conversion::Restart() {
  done_ = {};
  prepared_.reset();
  table_ = std::make_unique<TTblFile>(disk_);
  warnings_.clear();
  bytes_ = std::string();
}

void ConvertFile(Disk& disk, Reporter& reporter, const Direction& direction,
                 const FilePair& files) {
  Conversion(disk, direction, files).Run(reporter);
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
