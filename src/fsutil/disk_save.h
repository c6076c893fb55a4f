// How a save writes its bytes, by what stands at the destination, for both
// platform twins; each carries the methods out with its own calls.
//
// What stands at the path           Method            Fallback, where the method cannot be used
// --------------------------------  ----------------  -----------------------------------------
// nothing yet                       LinkIn (POSIX)    RenameOver; once linking has failed for
//                                                       want of /proc or of the right,
//                                                       RenameOver alone for the rest of the run
//                                   RenameOver (Win)  -
// a regular file that opens with    RenameOver        OverwriteInPlace
//   the access asked for
// the same, with more than one      OverwriteInPlace  -
//   name (hard links): a new file
//   would take this name only
// a device or a FIFO that opens     WriteInPlace      -
//   with the access asked for
// one of the process's own          WriteThrough      -
//   descriptors, open for writing
//   (POSIX: /dev/stdout, /dev/fd/N,
//   /proc/self/fd/N)
// a symbolic link (POSIX)           the row of what its chain of links ends at, saved at the name
//                                     at the end of the chain: the links stay; a chain that
//                                     leads through the process's own descriptor directory is
//                                     that descriptor's row
// anything else                     refused by the examination, untouched, with the reason the
//                                     look or the open gave: a directory, a file that does not
//                                     open with that access, a FIFO without a reader (not
//                                     waited for), a link that loops, a path through a file or
//                                     a missing directory, "", a descriptor not open for writing
//
// The methods:
//   LinkIn            (POSIX) the bytes go to an unnamed file in the directory, which is given
//                     the name once it holds them all; a prepared save's file is given the name
//                     by the examination itself
//   RenameOver        a temporary file beside the destination takes the bytes and (POSIX) the
//                     old file's mode, owner and group, then is renamed over the destination;
//                     on POSIX the temporary is made, renamed and removed through a descriptor
//                     of the directory, so that none is left when the directory moves meanwhile
//   OverwriteInPlace  through the file the examination opened: space for every byte is had
//                     first (holes included), so that a full disk fails with the old bytes
//                     whole; then the bytes go over the old ones and the file is cut to them
//   WriteInPlace      the bytes go into the device or FIFO that the examination opened
//   WriteThrough      (POSIX) the bytes go through the process's own descriptor, at its
//                     position, after Disk's BeforeWriteThrough hook; it stays open, nothing
//                     is cut
//
// A method cannot be used when: LinkIn, the unnamed file cannot be made or
// the link is refused (the name taken meanwhile, no /proc, no right);
// RenameOver, the directory takes no new file (no right to write it).
// Nothing is done then, and the fallback is taken; where there is none,
// the save fails with the reason of the first method that gave one.
//
// A new file gets the mode any new file gets (0666 less the umask on
// POSIX). On Windows the file replaced stays open until the rename, and
// others may read it but not write it meanwhile; that twin looks for no
// symbolic links and renames over the name given.
//
// The methods that write into the file itself hold interruptions off until
// the last byte (OverwriteInPlace; WriteThrough into a regular file), so
// that an interruption finds the old bytes or the new ones. A device, a
// FIFO or a pipe may wait for its reader for as long as it likes: an
// interruption is taken there at once.
#pragma once

#include <optional>

#include "fsutil/disk.h"

namespace strforge::save {

// What the examination found at the path, as far as the choice goes.
enum class Found {
  kNothing,        // no file yet: the bytes make a new one
  kRegularFile,    // a regular file, opened with the access asked for
  kLinkedFile,     // the same, with more than one name (hard links)
  kDeviceOrFifo,   // a device or a FIFO, opened so
  kOwnDescriptor,  // (POSIX) one of the process's descriptors, open for writing
};

enum class Method { kLinkIn, kRenameOver, kOverwriteInPlace, kWriteInPlace, kWriteThrough };

// The method to use, and the one to fall back on where it cannot be used.
struct Plan {
  Method first;
  std::optional<Method> fallback;
};

// The rows of the table above; the examination has already refused what
// no method takes, and found what a link leads to. `link_in` tells whether
// this twin can, and still may, use LinkIn.
inline Plan ChooseSave(Found found, bool link_in) {
  switch (found) {
    case Found::kNothing:
      if (link_in) return {Method::kLinkIn, Method::kRenameOver};
      return {Method::kRenameOver, std::nullopt};
    case Found::kRegularFile:
      return {Method::kRenameOver, Method::kOverwriteInPlace};
    case Found::kLinkedFile:
      // A new file would take one name only: the others keep the old bytes.
      return {Method::kOverwriteInPlace, std::nullopt};
    case Found::kOwnDescriptor:
      return {Method::kWriteThrough, std::nullopt};
    case Found::kDeviceOrFifo:
      break;
  }
  return {Method::kWriteInPlace, std::nullopt};
}

enum class Outcome {
  kSaved,
  kFailed,      // the reason is given; the method has cleaned up after itself
  kCannotHere,  // nothing done: this method cannot be used at this destination;
                // the reason is given where the method knows one
};

// Uses the plan's method, through use(method, &reason), and its fallback
// where that cannot be used. Where neither can, the reason is that of the
// first that gave one.
template <typename Use>
bool FollowPlan(const Plan& plan, Use use, SysError* error) {
  SysError first_reason = 0;
  Outcome outcome = use(plan.first, &first_reason);
  SysError reason = first_reason;
  if (outcome == Outcome::kCannotHere && plan.fallback) {
    SysError fallback_reason = 0;
    outcome = use(*plan.fallback, &fallback_reason);
    if (outcome == Outcome::kFailed || first_reason == 0) reason = fallback_reason;
  }
  if (outcome == Outcome::kSaved) return true;
  *error = reason;
  return false;
}

// The saves that leave the destination as it was when they find the disk
// full, by what was found there: those may be made again.
inline bool LeftAsItWas(Found found) {
  return found == Found::kNothing || found == Found::kRegularFile ||
         found == Found::kLinkedFile;
}

}  // namespace strforge::save
