// The executable's path from the name it was started by, for a POSIX system
// that cannot tell where the process's file is (Linux without /proc).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace strforge {

// argv[0] made absolute: a name with a '/' stands against the work
// directory `work_dir`; one without was found along `search_path` (PATH,
// directories between colons, an empty one the work directory), in the
// first directory where `is_program` finds it, as the shell found it.
// Never empty: the name as given where nothing better is known, "strforge"
// for no name at all.
std::string ProgramPath(std::string_view argv0, std::string_view work_dir,
                        std::string_view search_path,
                        const std::function<bool(const std::string&)>& is_program);

}  // namespace strforge
