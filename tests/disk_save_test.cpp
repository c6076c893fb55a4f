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
  std::map<Method, Result> results;  // what each way does when taken
  bool saved;
  SysError error;  // 0 when saved: the error is left alone then
  std::vector<Method> taken;
};

void PrintTo(const PlanCase& c, std::ostream* out) { *out << c.name; }

const PlanCase kCases[] = {
    {"NewFileLinkedIn", Found::kNothing, true,
     {{Method::kLinkIn, {Outcome::kSaved}}}, true, 0, {Method::kLinkIn}},
    {"NewFileWithoutLinkingRenamed", Found::kNothing, true,
     {{Method::kLinkIn, {Outcome::kCannotHere}}, {Method::kRenameOver, {Outcome::kSaved}}},
     true, 0, {Method::kLinkIn, Method::kRenameOver}},
    {"NewFileOnceLinkingIsOff", Found::kNothing, false,
     {{Method::kRenameOver, {Outcome::kSaved}}}, true, 0, {Method::kRenameOver}},
    // A failed way is not followed by another: it has told why.
    {"NewFileWhoseLinkedInWriteFails", Found::kNothing, true,
     {{Method::kLinkIn, {Outcome::kFailed, kNoRoom}}}, false, kNoRoom, {Method::kLinkIn}},
    {"NewFileInADirectoryThatTakesNone", Found::kNothing, true,
     {{Method::kLinkIn, {Outcome::kCannotHere}}, {Method::kRenameOver, {Outcome::kCannotHere, kNoRight}}},
     false, kNoRight, {Method::kLinkIn, Method::kRenameOver}},
    {"FileReplaced", Found::kRegularFile, true,
     {{Method::kRenameOver, {Outcome::kSaved}}}, true, 0, {Method::kRenameOver}},
    {"FileOverwrittenWhereTheDirectoryTakesNone", Found::kRegularFile, true,
     {{Method::kRenameOver, {Outcome::kCannotHere, kNoRight}},
      {Method::kOverwriteInPlace, {Outcome::kSaved}}},
     true, 0, {Method::kRenameOver, Method::kOverwriteInPlace}},
    // The directory's refusal is the reason, not that the file went away
    // between the look and the overwrite.
    {"FileThatNoWayCanTake", Found::kRegularFile, true,
     {{Method::kRenameOver, {Outcome::kCannotHere, kNoRight}},
      {Method::kOverwriteInPlace, {Outcome::kCannotHere, kGone}}},
     false, kNoRight, {Method::kRenameOver, Method::kOverwriteInPlace}},
    {"FileWithoutRoomForTheOverwrite", Found::kRegularFile, true,
     {{Method::kRenameOver, {Outcome::kCannotHere, kNoRight}},
      {Method::kOverwriteInPlace, {Outcome::kFailed, kNoRoom}}},
     false, kNoRoom, {Method::kRenameOver, Method::kOverwriteInPlace}},
    {"FileWhoseReplacementFails", Found::kRegularFile, true,
     {{Method::kRenameOver, {Outcome::kFailed, kNoRoom}}}, false, kNoRoom, {Method::kRenameOver}},
    // Every name of the file must see the new bytes: no new file, even
    // where the directory would take one, and none where it cannot be
    // overwritten.
    {"LinkedFileOverwritten", Found::kLinkedFile, true,
     {{Method::kOverwriteInPlace, {Outcome::kSaved}}}, true, 0, {Method::kOverwriteInPlace}},
    {"LinkedFileWithoutRoom", Found::kLinkedFile, true,
     {{Method::kOverwriteInPlace, {Outcome::kFailed, kNoRoom}}}, false, kNoRoom,
     {Method::kOverwriteInPlace}},
    {"LinkedFileThatNoLongerOpens", Found::kLinkedFile, false,
     {{Method::kOverwriteInPlace, {Outcome::kCannotHere, kGone}}}, false, kGone,
     {Method::kOverwriteInPlace}},
    // A descriptor of the process is written through, whatever else the
    // file behind it would take.
    {"OwnDescriptorWrittenThrough", Found::kOwnDescriptor, true,
     {{Method::kWriteThrough, {Outcome::kSaved}}}, true, 0, {Method::kWriteThrough}},
    {"OwnDescriptorThatFails", Found::kOwnDescriptor, true,
     {{Method::kWriteThrough, {Outcome::kFailed, kNoRoom}}}, false, kNoRoom, {Method::kWriteThrough}},
    {"DeviceWritten", Found::kDeviceOrFifo, true,
     {{Method::kWriteInPlace, {Outcome::kSaved}}}, true, 0, {Method::kWriteInPlace}},
    {"FullDevice", Found::kDeviceOrFifo, true,
     {{Method::kWriteInPlace, {Outcome::kFailed, kNoRoom}}}, false, kNoRoom, {Method::kWriteInPlace}},
};

class SavePlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(SavePlanTest, TriesTheWaysOfTheTableInOrder) {
  const PlanCase& c = GetParam();
  std::vector<Method> taken;
  SysError error = 0;
  const bool saved = FollowPlan(
      ChooseSave(c.found, c.link_in),
      [&](Method way, SysError* reason) {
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
