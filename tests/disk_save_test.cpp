// The save policy both disk twins share: which ways a save tries, in what
// order, and which reason it gives when it cannot save.
#include "fsutil/disk_save.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace strforge::save {
namespace {

constexpr SysError kNoRight = 13;
constexpr SysError kNoRoom = 28;
constexpr SysError kGone = 2;

struct Result {
  Outcome outcome;
  SysError reason = 0;
};

struct PlanCase {
  const char* name;
  Found found;
  bool link_in;
  std::map<Way, Result> results;  // what each way does when taken
  bool saved;
  SysError error;  // 0 when saved: the error is left alone then
  std::vector<Way> taken;
};

void PrintTo(const PlanCase& c, std::ostream* out) { *out << c.name; }

const PlanCase kCases[] = {
    {"NewFileLinkedIn", Found::kNothing, true,
     {{Way::kLinkIn, {Outcome::kSaved}}}, true, 0, {Way::kLinkIn}},
    {"NewFileWithoutLinkingRenamed", Found::kNothing, true,
     {{Way::kLinkIn, {Outcome::kNotHere}}, {Way::kRenameOver, {Outcome::kSaved}}},
     true, 0, {Way::kLinkIn, Way::kRenameOver}},
    {"NewFileOnceLinkingIsOff", Found::kNothing, false,
     {{Way::kRenameOver, {Outcome::kSaved}}}, true, 0, {Way::kRenameOver}},
    // A failed way is not followed by another: it has told why.
    {"NewFileWhoseLinkedInWriteFails", Found::kNothing, true,
     {{Way::kLinkIn, {Outcome::kFailed, kNoRoom}}}, false, kNoRoom, {Way::kLinkIn}},
    {"NewFileInADirectoryThatTakesNone", Found::kNothing, true,
     {{Way::kLinkIn, {Outcome::kNotHere}}, {Way::kRenameOver, {Outcome::kNotHere, kNoRight}}},
     false, kNoRight, {Way::kLinkIn, Way::kRenameOver}},
    {"FileReplaced", Found::kRegularFile, true,
     {{Way::kRenameOver, {Outcome::kSaved}}}, true, 0, {Way::kRenameOver}},
    {"FileOverwrittenWhereTheDirectoryTakesNone", Found::kRegularFile, true,
     {{Way::kRenameOver, {Outcome::kNotHere, kNoRight}},
      {Way::kOverwriteReserved, {Outcome::kSaved}}},
     true, 0, {Way::kRenameOver, Way::kOverwriteReserved}},
    // The directory's refusal is the reason, not that the file went away
    // between the look and the overwrite.
    {"FileThatNoWayCanTake", Found::kRegularFile, true,
     {{Way::kRenameOver, {Outcome::kNotHere, kNoRight}},
      {Way::kOverwriteReserved, {Outcome::kNotHere, kGone}}},
     false, kNoRight, {Way::kRenameOver, Way::kOverwriteReserved}},
    {"FileWithoutRoomForTheOverwrite", Found::kRegularFile, true,
     {{Way::kRenameOver, {Outcome::kNotHere, kNoRight}},
      {Way::kOverwriteReserved, {Outcome::kFailed, kNoRoom}}},
     false, kNoRoom, {Way::kRenameOver, Way::kOverwriteReserved}},
    {"FileWhoseReplacementFails", Found::kRegularFile, true,
     {{Way::kRenameOver, {Outcome::kFailed, kNoRoom}}}, false, kNoRoom, {Way::kRenameOver}},
    // Every name of the file must see the new bytes: no new file, even
    // where the directory would take one, and none where it cannot be
    // overwritten.
    {"LinkedFileOverwritten", Found::kLinkedFile, true,
     {{Way::kOverwriteReserved, {Outcome::kSaved}}}, true, 0, {Way::kOverwriteReserved}},
    {"LinkedFileWithoutRoom", Found::kLinkedFile, true,
     {{Way::kOverwriteReserved, {Outcome::kFailed, kNoRoom}}}, false, kNoRoom,
     {Way::kOverwriteReserved}},
    {"LinkedFileThatNoLongerOpens", Found::kLinkedFile, false,
     {{Way::kOverwriteReserved, {Outcome::kNotHere, kGone}}}, false, kGone,
     {Way::kOverwriteReserved}},
    // A descriptor of the process is written through, whatever else the
    // file behind it would take.
    {"OwnDescriptorWrittenThrough", Found::kOwnDescriptor, true,
     {{Way::kWriteThrough, {Outcome::kSaved}}}, true, 0, {Way::kWriteThrough}},
    {"OwnDescriptorThatFails", Found::kOwnDescriptor, true,
     {{Way::kWriteThrough, {Outcome::kFailed, kNoRoom}}}, false, kNoRoom, {Way::kWriteThrough}},
    {"DeviceWritten", Found::kDeviceOrFifo, true,
     {{Way::kWriteInPlace, {Outcome::kSaved}}}, true, 0, {Way::kWriteInPlace}},
    {"FullDevice", Found::kDeviceOrFifo, true,
     {{Way::kWriteInPlace, {Outcome::kFailed, kNoRoom}}}, false, kNoRoom, {Way::kWriteInPlace}},
};

class SavePlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(SavePlanTest, TriesTheWaysOfTheTableInOrder) {
  const PlanCase& c = GetParam();
  std::vector<Way> taken;
  SysError error = 0;
  const bool saved = FollowPlan(
      ChooseSave(c.found, c.link_in),
      [&](Way way, SysError* reason) {
        taken.push_back(way);
        auto result = c.results.find(way);
        if (result == c.results.end()) {
          ADD_FAILURE() << "a way the table does not give here";
          return Outcome::kFailed;
        }
        if (result->second.reason) *reason = result->second.reason;
        return result->second.outcome;
      },
      &error);
  EXPECT_EQ(saved, c.saved);
  EXPECT_EQ(error, c.error);
  EXPECT_EQ(taken, c.taken);
}

INSTANTIATE_TEST_SUITE_P(Cases, SavePlanTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PlanCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace strforge::save
