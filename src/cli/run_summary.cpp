/*
 * Counts how each file of a run ended and turns the counts into one line of text, measured against
 * the number of files that Start was given.
 */
#include "cli/run_summary.h"

#include "cli/wording.h"

namespace strforge {

void RunTally::Start(uint64_t files, bool batch) {
  started_ = true;
  batch_ = batch;
  found_ = files;
}

void RunTally::Add(FileOutcome outcome, std::string_view source) {
  switch (outcome) {
    case FileOutcome::kConverted:
      ++converted_;
      return;
    case FileOutcome::kMissing:
      ++missing_;
      return;
    case FileOutcome::kNotSaved:
      Failed(source);
      return;
  }
}

// A null `keep` still counts the failure and may name its file, but leaves the place of the first
// kept exception open for a later one.
void RunTally::Failed(std::string_view source, std::exception_ptr keep) {
  ++failed_;
  if (named_.size() < kNamedFailures) named_.emplace_back(source);
  if (keep && !first_failure_) first_failure_ = std::move(keep);
}

std::string RunTally::Summary(bool checked, std::string_view warnings) const {
  std::string line = Count(found_, "file", "files") + ": " + Grouped(converted_) +
                     (checked ? " checked, " : " converted, ") + Grouped(failed_) + " failed, " +
                     Grouped(missing_) + " missing";
  // The comparison keeps the unsigned subtraction from wrapping: with 10 found, 4 converted and 1
  // failed, 5 were not tried.
  const uint64_t reached = converted_ + failed_ + missing_;
  if (reached < found_) line += ", " + Grouped(found_ - reached) + " not tried";
  if (!warnings.empty()) {
    line += "; ";
    line += warnings;
  }
  if (!named_.empty()) {
    line += "; failed:";
    for (size_t i = 0; i < named_.size(); ++i) {
      line += (i == 0 ? " \"" : ", \"") + PrintablePath(named_[i]) + "\"";
    }
    // With 5 failures and 3 names kept, this adds "and 2 more".
    if (failed_ > named_.size()) line += " and " + Grouped(failed_ - named_.size()) + " more";
  }
  return line;
}

}  // namespace strforge
