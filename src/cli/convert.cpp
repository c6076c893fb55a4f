#include "cli/convert.h"

#include "cli/diagnostics.h"
#include "console/console.h"

namespace strforge {
namespace {

class ConsoleReporter : public Reporter {
 public:
  void Line(std::string_view line) override { WriteLine(line); }
  void Warning(std::string_view path, std::string_view warning, WarningAbout about) override {
    WriteWarnings(path, {std::string(warning)}, about);
  }
};

}  // namespace

Reporter& StdReporter() {
  static ConsoleReporter reporter;
  return reporter;
}

Conversion::Conversion(Disk& disk, const Direction& direction, FilePair files)
    : disk_(disk), direction_(direction), files_(std::move(files)),
      table_(std::make_unique<TTblFile>(disk)) {}

bool Conversion::PrepareAhead() {
  for (Step step : direction_.road) {
    if (!RunsAhead(step)) continue;
    if (!Do(step, nullptr)) return false;
    done_[static_cast<size_t>(step)] = true;
  }
  prepared_ = disk_.PrepareSave(files_.destination.str(), bytes_);
  return true;
}

void Conversion::Run(Reporter& reporter, const DirectoryFailure* missing_directory) {
  missing_directory_ = missing_directory;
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
      if (!reporter) return disk_.RegularFileIdentity(source, &source_id_);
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
      saved_ = direction_.save(*table_, files_.destination, bytes_, missing_directory_);
      return true;
    case Step::kReportSaved:
      reporter->Line(direction_.saved_line(files_, saved_));
      return true;
  }
  return false;
}

bool Conversion::StillCurrent() {
  FileId now;
  return !disk_.SavedOver(source_id_) &&
         disk_.RegularFileIdentity(files_.source.str(), &now) && now == source_id_;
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
