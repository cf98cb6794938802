// The end of an install session: the product key of a run that installed nothing goes
// with the session, a finished run keeps it.
#include <gtest/gtest.h>
#include <windows.h>

#include "app/InstallSession.h"
#include "tests/helpers/ProductKeyFixture.h"

namespace {

TEST_F(ProductKey, TheSessionRemovesAnEmptyOneUnlessTheInstallFinished) {
  struct Case {
    InstallStage stage;
    bool kept;
  };
  for (const Case c : {Case{StageIdle, false}, Case{StageFailed, false}, Case{StageDone, true}}) {
    Remove();
    Make(false);
    {
      InstallSession session;
      session.MakeWindow<CMainWnd>();
      session.Run().SetStage(c.stage);
    }
    EXPECT_EQ(Exists(), c.kept) << static_cast<int>(c.stage);
  }
}

}  // namespace
