// The soak's judge of lost edits: what it owes the user after deletions, undos and settled conflicts.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "server/soak_oracle.hpp"

using quorvel::test::FinalCopy;
using quorvel::test::SoakOracle;

namespace {

const std::string kUid = "task-1";
const std::string kList = "/cal/a/";

// The user wrote a text, deleted the task, gave that text up by settling its conflict for the
// deletion, and undid the deletion, which brought the task back with the server's text; then the
// user deleted it again and undid that. The second undo gives back the task as it was just before,
// with the server's text: the text given up is owed no more.
TEST(SoakOracleTest, AnUndoAfterTheUserGaveTheirTextUpOwesTheTextTheTaskCameBackWith) {
  SoakOracle oracle;
  oracle.user_wrote(kUid, "U-19", kList);
  oracle.user_deleted(kUid);
  oracle.user_accepts_server(kUid);  // the conflict's other side was the deletion
  oracle.user_deleted(kUid);         // kept the deletion against the server's copy
  // A settlement gives the undo of the earlier deletion that decision.
  oracle.restore_wish(kUid, oracle.wish_of(kUid), "U-4", kList);

  const SoakOracle::Wish before_second = oracle.wish_of(kUid);
  oracle.user_deleted(kUid);
  oracle.restore_wish(kUid, before_second, "U-4", kList);

  const std::map<std::string, std::vector<FinalCopy>> server{{kUid, {FinalCopy{kList, "U-4", ""}}}};
  const SoakOracle::Figures figures = oracle.check(server, {}, {});
  EXPECT_EQ(figures.lost_edits, 0u) << (figures.problems.empty() ? "" : figures.problems.front());
}

// An undo of a deletion made after the user wrote again still owes the newest text the user wrote.
TEST(SoakOracleTest, AnUndoOfAnOlderDeletionOwesTheUsersNewestText) {
  SoakOracle oracle;
  oracle.user_wrote(kUid, "U-1", kList);
  const SoakOracle::Wish older = oracle.wish_of(kUid);
  oracle.user_deleted(kUid);
  oracle.restore_wish(kUid, older, "U-1", kList);
  oracle.user_wrote(kUid, "U-2", kList);
  oracle.user_deleted(kUid);
  oracle.restore_wish(kUid, older, "U-1", kList);

  const std::map<std::string, std::vector<FinalCopy>> server{{kUid, {FinalCopy{kList, "U-1", ""}}}};
  EXPECT_EQ(oracle.check(server, {}, {}).lost_edits, 1u);
}

}  // namespace
