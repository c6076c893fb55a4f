// Faults found by the fault suite (tests/faults/) in the real file
// services, each kept here as the smallest save that showed it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tbl/tbl_file.h"
#include "test_files.h"
#include "test_posix_calls.h"

namespace strforge {
namespace {

namespace fs = std::filesystem;

#ifdef STRFORGE_POSIX_CALLS
// A directory that takes no new file leaves only the overwrite in place;
// it truncated the old file first, so a disk that filled up during the
// write left neither the old contents nor the new. The room is now taken
// before the old bytes are touched. A file size limit stands in for the
// full disk: past it, writes and reservations fail alike.
TEST(DiskRegressionTest, AFullDiskLeavesAFileOverwrittenInPlaceWhole) {
  TempDir dir;
  AsUnprivilegedUser(dir.path(), [&] {
    fs::create_directory(dir / "locked");
    const std::string dest = dir / "locked/dest";
    WriteFile(dest, "old bytes");
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    if (std::ofstream(dir / "locked/probe").is_open()) {
      GTEST_SKIP() << "directory permissions do not hold for this user";
    }
    for (bool (TTblFile::*save)(const std::string&) : {&TTblFile::SaveTxt, &TTblFile::SaveTbl}) {
      TTblFile table;
      table.Items = {std::string(5000, 'x'), "y"};
      bool failed = false;
      {
        FileSizeLimit limit(1000);
        try {
          (table.*save)(dest);
        } catch (const Exception&) {
          failed = true;
        }
      }
      EXPECT_TRUE(failed);
      EXPECT_EQ(ReadFile(dest), "old bytes");
    }
  });
}
#endif

}  // namespace
}  // namespace strforge
