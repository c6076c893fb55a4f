// What a run did with the files it was asked to convert: counted as it
// goes, for the line that ends a batch and for the exit code.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace strforge {

// How one file's conversion ended, when it did not raise.
enum class FileOutcome {
  kConverted,  // written, or with /check it would be
  kMissing,    // reported "not exist"
  kNotSaved,   // an export of a table without entries: saved with error
};

class RunTally {
 public:
  // The summary names at most this many of the files that failed.
  static constexpr size_t kNamedFailures = 3;

  // A run of `files` conversions, a batch's or a single file's.
  void Start(uint64_t files, bool batch);
  void Add(FileOutcome outcome, std::string_view source);
  // A conversion of `source` that raised; the first failure that is kept
  // (std::current_exception) is reported at the end of the run.
  void Failed(std::string_view source, std::exception_ptr keep = nullptr);

  bool started() const { return started_; }
  bool batch() const { return batch_; }
  // 0 when every file asked for was converted: none failed or was missing,
  // and a batch found something.
  bool AllConverted() const { return failed_ == 0 && missing_ == 0 && (!batch_ || found_ > 0); }
  const std::exception_ptr& first_failure() const { return first_failure_; }

  // The line, without "strforge: ", that ends a batch: the files found,
  // how many were converted (`checked`: would be), failed and missing,
  // how many the batch did not reach when a failure stopped it, then
  // `warnings` (the warnings' count, if any) and the first files that
  // failed.
  std::string Summary(bool checked, std::string_view warnings) const;

 private:
  bool started_ = false;
  bool batch_ = false;
  uint64_t found_ = 0;
  uint64_t converted_ = 0;
  uint64_t failed_ = 0;
  uint64_t missing_ = 0;
  std::vector<std::string> named_;  // the first files that failed
  std::exception_ptr first_failure_;
};

}  // namespace strforge
