// An install run for a window in a test or benchmark: given its installed state, over
// scripted edges (which succeed), started only when the test starts it.
#pragma once

#include <utility>

#include "component/InstallRun.h"
#include "tests/helpers/FakeInstallEdges.h"

class IdleRun {
 public:
  explicit IdleRun(InstalledComponentMap installed = {})
      : run_(InstallSettings{}, std::move(installed), edges_.Edges()) {}

  InstallRun& Run() { return run_; }
  FakeInstallEdges& Edges() { return edges_; }

 private:
  FakeInstallEdges edges_;
  InstallRun run_;
};

// A base for a window over an idle run of its own: listed before the window's class, the
// run is made first and goes last.
struct WithIdleRun {
  explicit WithIdleRun(InstalledComponentMap installed = {}) : idle(std::move(installed)) {}
  IdleRun idle;
};
