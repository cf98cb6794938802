// The installer's usage-report events ("ireserve1") and buttons ("ireserve0").
#pragma once

#include <cstdint>

namespace report {
// Codes go out as "ireserve1" through EventObject and are grouped by hundreds: window events below
// 100, run and list events at 100, download events at 200, install events at 300 and failure
// events above 1000.
inline constexpr int32_t kEventWindowStart = 1;
inline constexpr int32_t kEventAllInstalled = 2;
inline constexpr int32_t kEventRunStart = 100;
inline constexpr int32_t kEventListFailed = 101;
inline constexpr int32_t kEventListFetched = 102;
inline constexpr int32_t kEventDownloadPhaseStart = 200;
inline constexpr int32_t kEventDownloadStart = 201;
inline constexpr int32_t kEventDownloadFailed = 202;
inline constexpr int32_t kEventDownloadDone = 203;
inline constexpr int32_t kEventDownloadPhaseDone = 204;
// Exits during a phase take the fifth code in that phase's group, after its start, item and done
// codes.
inline constexpr int32_t kEventExitWhileDownloading = 205;
inline constexpr int32_t kEventInstallPhaseStart = 300;
inline constexpr int32_t kEventInstallStart = 301;
inline constexpr int32_t kEventInstallFailed = 302;
inline constexpr int32_t kEventInstallDone = 303;
inline constexpr int32_t kEventInstallPhaseDone = 304;
inline constexpr int32_t kEventExitWhileInstalling = 305;
inline constexpr int32_t kEventRunFailedShown = 1001;
inline constexpr int32_t kEventCrash = 1002;

// Clicks, by the control's name in the window description (3 is not used).
inline constexpr int32_t kClickInstall = 0;    // "install_btn"
// Click values go out as "ireserve0" through ClickObject.
inline constexpr int32_t kClickCustomInstall = 1;  // "custom_install_btn"
inline constexpr int32_t kClickBrowse = 2;     // "browser_btn"
inline constexpr int32_t kClickComplete = 4;   // "complete_btn"
inline constexpr int32_t kClickMinimize = 5;   // "minimum_btn"
inline constexpr int32_t kClickClose = 6;      // "close_btn"
}  // namespace report
