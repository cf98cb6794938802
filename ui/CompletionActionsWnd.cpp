// The window's completion step (hand-over to the launcher) and the record of the download
// speed, the members of CMainWnd that use ui/CompletionActions.h.
#include <windows.h>

#include "component/ComponentTypes.h"
#include "config/GlobalConfig.h"
#include "config/ProductNames.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "minilib/StringConvert.h"
#include "ui/CompletionActions.h"
#include "ui/DesktopShellLaunch.h"
#include "ui/MainWnd.h"
#include "ui/ShopletArguments.h"
#include "uikit/Controls.h"
#include "utils/LaunchProgram.h"
#include "winreg/RegKeyHandle.h"

void CMainWnd::FinishInstall() {
  const config::ChannelParams& channel = GlobalConfig::Instance().channel();
  const std::wstring gameName = GlobalConfig::Instance().gameName();
  ui::ShopletLaunchRecord record;
  record.supplyId = channel.supplyid;
  record.package = channel.pkgName;
  record.displayName = minilib::WideToAnsi(gameName);
  record.extraParams = channel.marketExternParams;
  const std::wstring arguments = ui::BuildShopletArguments(
      record, [](const std::string& text) { return minilib::AnsiToWide(text); });

  const std::wstring shopletDir = Components()[kComponentShoplet].path;
  const std::wstring shoplet = shopletDir + config::kShopletExe;
  // Without the launcher's folder the path would be the drive root's "Shoplet.exe",
  // whatever that is: nothing is started then.
  if (shopletDir.empty()) {
    MLOG_ERROR(kTagWindow) << "shoplet folder unknown, not started";
  } else if (ui::StartThroughDesktopShell(shoplet, arguments, shopletDir)) {
    // The launcher runs as the logged-on user, not with this program's administrator rights.
    MLOG_INFO(kTagWindow) << "start shoplet through the desktop shell: " << shoplet;
  } else {
    MLOG_WARN(kTagWindow) << "no desktop shell to start shoplet as the user, starting it from the installer: "
                          << shoplet;
    if (!utils::LaunchProgram(shoplet, arguments, false)) {
      MLOG_ERROR(kTagWindow) << "start shoplet failed: " << shoplet;
    }
  }
  MLOG_INFO(kTagWindow) << "start shoplet in command line: " << arguments;

  auto* option = FindControl<uikit::COptionUI>(L"create_icon_opt");
  if (option != nullptr && option->IsSelected()) {
    if (!channel.pkgName.empty()) {
      const std::wstring package = minilib::Utf8ToWide(channel.pkgName);
      const std::wstring icon = ui::ExtractGameIcon(shopletDir, package);
      ui::CreateGameShortcut(package, gameName, minilib::Utf8ToWide(channel.marketExternParams), icon,
                             channel.international);
    } else {
      ui::CreateProductShortcut(shoplet, channel.international);
    }
  }
  Close(1);
}

uint32_t CMainWnd::RecordDownloadAverageSpeed(const ui::SpeedSamples& speeds) {
  if (speeds.Count() == 0) return 0;
  const uint32_t average = speeds.Average();
  RegKeyHandle key;
  if (key.Create(HKEY_CURRENT_USER, config::kGameDownloadKey) != ERROR_SUCCESS) {
    MLOG_ERROR(kTagDownload) << "record average speed failed: can't open user reg path";
    return average;
  }
  if (const LONG rc = key.SetDword(config::kDownloadSpeedValue, average); rc != ERROR_SUCCESS) {
    MLOG_ERROR(kTagDownload) << "write download speed failed." << minilib::ErrorCode(rc);
    return average;
  }
  MLOG_INFO(kTagDownload) << "record download average speed [" << average << " kb/s] success";
  return average;
}
