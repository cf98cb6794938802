#include "app/InstallSession.h"

#include "app/PoolShutdown.h"
#include "component/ComponentTypes.h"
#include "config/GlobalConfig.h"
#include "ui/ProductKeyCleanup.h"

namespace {

InstallSettings SettingsFrom(const GlobalConfig& config) {
  InstallSettings settings;
  settings.supplyId = config.channel().supplyid;
  settings.enabledIds = EnabledComponentIds(config.channel());
  settings.pkgNameEmpty = config.channel().pkgName.empty();
  settings.createMarketIcon = config.channel().createMarketIcon;
  settings.tempPath = config.tempPath();
  settings.installPath = config.installPath();
  return settings;
}

}  // namespace

InstallSession::InstallSession() : edges_(GlobalConfig::Instance().tempPath()) {
  InstallSettings settings = SettingsFrom(GlobalConfig::Instance());
  InstalledComponentMap installed = CMainWnd::GetNeedInstallComponentLocalInfo(settings.enabledIds);
  run_ = std::make_unique<InstallRun>(std::move(settings), std::move(installed), edges_.Edges());
}

void InstallSession::DropWindow(InstallObserver& observer, UiTaskQueue& tasks) {
  run_->SetObserver(&observer);
  window_.reset();
  tasks_ = &tasks;
}

void InstallSession::Stop() {
  if (stopped_) return;
  stopped_ = true;
  // Updates the run queues from now on are dropped; the run's task finishes before the
  // pool's stop returns.
  if (tasks_ != nullptr) tasks_->Close();
  StopWorkerPool();
}

void InstallSession::End() {
  if (!run_) return;
  Stop();
  // A run that installed nothing leaves no empty product key behind.
  if (run_->Stage() != StageDone) RemoveEmptyProductKey();
  window_.reset();
  run_.reset();
}
