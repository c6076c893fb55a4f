// The part of a save that both twins share: which way the bytes take to the
// destination, from what stands there (the table at the top of disk.h), and
// how a way that cannot be taken hands over to the next. Each twin looks at
// the destination and carries out the ways with its own calls.
#pragma once

#include <optional>

#include "fsutil/disk.h"

namespace strforge::save {

// What ExamineDestination found at the path, as far as the choice goes.
enum class Found {
  kNothing,         // no file yet: the bytes make a new one
  kRegularFile,     // a regular file, opened with the access asked for
  kLinkedFile,      // the same, with more than one name (hard links)
  kDeviceOrFifo,    // a device or a FIFO, opened so
  kOwnDescriptor,   // (POSIX) one of the process's descriptors, open for writing
};

enum class Way { kLinkIn, kRenameOver, kOverwriteReserved, kWriteInPlace, kWriteThrough };

// The way to take first, and the one to take where it cannot be taken here.
struct Plan {
  Way first;
  std::optional<Way> then;
};

// The rows of the table at the top of disk.h; ExamineDestination has
// already refused what no way takes, and found what a link leads to.
// `link_in` tells whether this twin can and still may take LinkIn.
inline Plan ChooseSave(Found found, bool link_in) {
  switch (found) {
    case Found::kNothing:
      if (link_in) return {Way::kLinkIn, Way::kRenameOver};
      return {Way::kRenameOver, std::nullopt};
    case Found::kRegularFile:
      return {Way::kRenameOver, Way::kOverwriteReserved};
    case Found::kLinkedFile:
      // A new file would take one name only: the others keep the old bytes.
      return {Way::kOverwriteReserved, std::nullopt};
    case Found::kOwnDescriptor:
      return {Way::kWriteThrough, std::nullopt};
    case Found::kDeviceOrFifo:
      break;
  }
  return {Way::kWriteInPlace, std::nullopt};
}

enum class Outcome {
  kSaved,
  kFailed,   // the reason is given; the way has cleaned up after itself
  kNotHere,  // nothing done: this way cannot be taken at this destination;
             // the reason is given where the way knows one
};

// Takes the plan's ways in turn, through take(way, &reason), until one
// saves or fails. Where no way can be taken, the reason is that of the
// first way that gave one.
template <typename Take>
bool FollowPlan(const Plan& plan, Take take, SysError* error) {
  SysError first_reason = 0;
  Outcome outcome = take(plan.first, &first_reason);
  SysError reason = first_reason;
  if (outcome == Outcome::kNotHere && plan.then) {
    SysError then_reason = 0;
    outcome = take(*plan.then, &then_reason);
    if (outcome == Outcome::kFailed || first_reason == 0) reason = then_reason;
  }
  if (outcome == Outcome::kSaved) return true;
  *error = reason;
  return false;
}

}  // namespace strforge::save
