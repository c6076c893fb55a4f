/*
 * Gives the string table its one way of failing, its choice of source file and its two-step save.
 * Failures fill a TblFailure and end in the last Fail overload, which stores it in the table's
 * single exception object and throws that. A save first gets a handle from ExamineSave, then hands
 * it to SaveThrough; both take their codes and steps from FormOf.
 */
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

// The cached pointer stays valid because exception_ptr_ keeps the object alive; both are mutable
// so that const readers can create it too.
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

void TTblFile::GiveOpened(const std::string& path, std::unique_ptr<InputFile> file) {
  opened_path_ = path;
  opened_ = std::move(file);
}

std::unique_ptr<InputFile> TTblFile::OpenSource(const std::string& path, SysError* error) {
  // The match is by exact path string. Moving the pointer out leaves opened_ null, so a given file
  // serves one load and the next one opens the path afresh.
  if (opened_ && opened_path_ == path) return std::move(opened_);
  // A file given for another path is dropped here, not kept for a later load.
  opened_.reset();
  return disk_.OpenForRead(path, error);
}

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

// The same object is overwritten on every raise, so a reference got earlier from LastFailure()
// shows the new failure afterwards.
void TTblFile::Fail(TblFailure failure) {
  TblException& exception = TheException();
  exception.ErrorCode = failure.code;
  exception.Failure = std::move(failure);
  ThrowTableException(exception_ptr_);
}

namespace {

// What differs between the saves of the two forms.
struct SaveForm {
  SaveAccess access;
  TblErrorCode code;
  TblStep directory_step;
  TblStep write_step;
};

SaveForm FormOf(TblForm form) {
  if (form == TblForm::kTxt) {
    return {SaveAccess::Write, kTblCannotWriteTxt, TblStep::kSaveTxtDirectory,
            TblStep::kSaveTxtWrite};
  }
  return {SaveAccess::ReadWrite, kTblCannotWrite, TblStep::kSaveTblDirectory,
          TblStep::kSaveTblWrite};
}

}  // namespace

std::unique_ptr<SaveHandle> TTblFile::ExamineSave(TblForm form, const std::string& path,
                                                  const DirectoryFailure* missing_directory,
                                                  PreparedSave* prepared) {
  // Null here means nothing to save, not a failure; an empty .tbl save goes on and is refused only
  // in SaveThrough.
  if (form == TblForm::kTxt && Items.empty()) return nullptr;
  const SaveForm f = FormOf(form);
  TblFailure failure{.path = path, .count = Items.size()};
  // This comes before the disk is asked, so a missing directory is reported with its own reason.
  if (missing_directory) {
    failure.directory = missing_directory->dir;
    failure.sys_error = missing_directory->error;
    Fail(f.code, f.directory_step, failure);
  }
  std::unique_ptr<SaveHandle> handle =
      disk_.ExamineDestination(path, f.access, &failure.sys_error, prepared);
  if (!handle) Fail(f.code, f.write_step, failure);
  return handle;
}

void TTblFile::RefuseSave(TblForm form, const std::string& path, std::string reason) {
  Fail(FormOf(form).code, TblStep::kSaveRefused,
       {.path = path, .count = Items.size(), .refusal = std::move(reason)});
}

bool TTblFile::SaveThrough(TblForm form, SaveHandle& handle, std::string_view bytes) {
  const SaveForm f = FormOf(form);
  TblFailure failure{.path = handle.path(), .count = Items.size()};
  if (!disk_.Save(handle, bytes, &failure.sys_error)) Fail(f.code, f.write_step, failure);
  // Checked after the write on purpose: the file is already saved when code 7 is raised.
  if (form == TblForm::kTbl && Items.empty()) {
    Fail(kTblEmpty, TblStep::kSaveTblNoEntries, failure);
  }
  if (form == TblForm::kTxt) {
    // An entry is written only once the whole file is in place, so the
    // hook follows the save then, and a save that fails reports no entry.
    for (size_t i = 0; i < Items.size(); ++i) Fire(OnSaveTxt, static_cast<uint32_t>(i));
  }
  return true;
}

void TTblFile::Fire(const TTblHook& hook, uint32_t index) {
  if (hook.Assigned()) hook.Callback(hook.Context, *this, index);
}

}  // namespace strforge
