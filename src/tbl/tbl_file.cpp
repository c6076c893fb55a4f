#include "tbl/tbl_file.h"

namespace strforge {

const char kTblExceptionMessage[] = "Vexmoor TBL file exception";

namespace {

constexpr uint8_t kTblCategory = 34;

// Every string-table failure is reported at this one code address.
[[noreturn]] void ThrowTableException(const std::exception_ptr& exception) {
  std::rethrow_exception(exception);
}

}  // namespace

TTblFile::TTblFile(Disk& disk) : disk_(disk) {}

TblException& TTblFile::TheException() const {
  if (!exception_) {
    exception_ptr_ = std::make_exception_ptr(
        TblException(kTblCategory, 0, kTblExceptionMessage,
                     reinterpret_cast<const void*>(&ThrowTableException)));
    // Reach the object inside exception storage once, to update its code.
    try {
      std::rethrow_exception(exception_ptr_);
    } catch (TblException& e) {
      exception_ = &e;
    }
  }
  return *exception_;
}

TTblFile::~TTblFile() = default;

void TTblFile::RaiseTblError(uint32_t code) {
  TblFailure failure;
  failure.code = code;
  failure.step = TblStep::kRaised;
  Fail(std::move(failure));
}

void TTblFile::RaiseWarned(const std::string& path, uint64_t warnings) {
  Fail(kTblWarned, TblStep::kRefusedWarned, TblFailure{.path = path, .count = warnings});
}

void TTblFile::Fail(TblErrorCode code, TblStep step, TblFailure failure) {
  failure.code = code;
  failure.step = step;
  Fail(std::move(failure));
}

void TTblFile::Fail(TblFailure failure) {
  TblException& exception = TheException();
  exception.ErrorCode = failure.code;
  exception.Failure = std::move(failure);
  ThrowTableException(exception_ptr_);
}

void TTblFile::Write(const std::string& path, std::string_view bytes, SaveAccess access,
                     TblErrorCode code, TblStep directory_step, TblStep write_step,
                     const DirectoryFailure* missing_directory, TblSaveGuard* guard,
                     TblFailure& failure) {
  if (missing_directory) {
    failure.directory = missing_directory->dir;
    failure.sys_error = missing_directory->error;
    Fail(code, directory_step, failure);
  }
  if (!disk_.ReplaceFile(path, bytes, access, &failure.sys_error, guard)) {
    failure.step = write_step;
    if (guard) guard->Refusal(&failure);
    Fail(code, failure.step, failure);
  }
}

void TTblFile::Fire(const TTblHook& hook, uint32_t index) {
  if (hook.Assigned()) hook.Callback(hook.Context, *this, index);
}

}  // namespace strforge
