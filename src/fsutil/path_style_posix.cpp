/*
 * Makes the POSIX style the native one, so names fold A to Z only.
 */
#include "fsutil/path_style.h"

namespace strforge {

const PathStyle& NativePaths() { return PosixPaths(); }

}  // namespace strforge
