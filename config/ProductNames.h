// The product's own names, each in one place: its registry keys and values, its folders
// and the files it looks for. Every area that needs one includes this header; the
// registry layer and the HTTP clients know none of them.
#pragma once

namespace config {

// The product key, under HKEY_LOCAL_MACHINE (machine-wide) and HKEY_CURRENT_USER (per user).
inline constexpr wchar_t kProductKey[] = L"Software\\Corvane\\Varnet";

// Registry keys of the components, under HKEY_LOCAL_MACHINE.
inline constexpr wchar_t kShopletKey[] = L"Software\\Corvane\\Varnet\\Shoplet";
inline constexpr wchar_t kUIKey[] = L"Software\\Corvane\\Varnet\\UI";
inline constexpr wchar_t kVDIKey[] = L"Software\\Corvane\\Varnet\\VDI_0";
inline constexpr wchar_t kVDI71Key[] = L"Software\\Corvane\\Varnet\\VDI_100";
inline constexpr wchar_t kRootfsKey[] = L"Software\\Corvane\\Varnet\\Quen_Rootfs";
inline constexpr wchar_t kMarrowKey[] = L"Software\\AndroidMarrow";

// Values of the product key.
inline constexpr wchar_t kSupplyIdValue[] = L"SupplyId";          // HKLM, REG_DWORD
inline constexpr wchar_t kDalvoVersionValue[] = L"DalvoVersion";  // HKLM, REG_DWORD
inline constexpr wchar_t kTempPathValue[] = L"TempPath";          // HKCU, REG_SZ
inline constexpr wchar_t kUserLanguageValue[] = L"UserLanguage";  // HKCU, REG_SZ
// Connections of a large package's transfer in segments (absent or 0: the default of 4,
// at most 8; 1: one connection). For support, on a machine where segments misbehave.
inline constexpr wchar_t kDownloadSegmentsValue[] = L"DownloadSegments";  // HKCU, REG_DWORD
// Values of a component's key.
inline constexpr wchar_t kInstallPathValue[] = L"InstallPath";
inline constexpr wchar_t kVersionValue[] = L"Version";

// Folders on the default drive (each ends with a backslash).
inline constexpr wchar_t kDownloadFolder[] = L"Temp\\FelwickDownload\\Component\\";
inline constexpr wchar_t kInstallFolder[] = L"Program Files\\FelwickAssistant\\";
// The product's own folder, the tail of kInstallFolder; a browsed folder gets it appended.
inline constexpr wchar_t kProductFolder[] = L"FelwickAssistant\\";
// The component list's copy, under the system temp folder.
inline constexpr wchar_t kListFolder[] = L"MirelDownload\\";

// Per-run folders, one per install run, directly under the Windows folder's "Temp": the
// verified packages are copied there and run from there. The name is this prefix, the
// owning process id and a random part (see ConfigPaths.h).
inline constexpr wchar_t kRunFolderPrefix[] = L"MirelRun-";

// What a package unpacks into its download folder, and the installer in it.
inline constexpr wchar_t kSetupFolder[] = L"Setup\\";
inline constexpr wchar_t kInstallerFile[] = L"Zedud.exe";

// The launcher the completion step starts, inside the launcher component's folder.
inline constexpr wchar_t kShopletExe[] = L"\\Shoplet.exe";
// The product's names (desktop shortcut and description): international edition, else.
inline constexpr wchar_t kProductNameInternational[] = L"Zintaro";
inline constexpr wchar_t kProductNameDomestic[] = L"Halvenor";
// The game's icon, extracted under the launcher's folder: "Icons\<package>\Game.Ico".
inline constexpr wchar_t kGameIconsFolder[] = L"\\Icons\\";
inline constexpr wchar_t kGameIconFile[] = L"\\Game.Ico";
// The last package download's average speed, KB/s: HKEY_CURRENT_USER, REG_DWORD.
inline constexpr wchar_t kGameDownloadKey[] = L"Software\\Corvane\\Varnet\\GameDownload";
inline constexpr wchar_t kDownloadSpeedValue[] = L"DownloadSpeed";

// The partner edition's package name (compared without regard to ASCII case).
inline constexpr char kPartnerPackage[] = "com.dalvo.arenafield";

// The machine-identity profile under the user's roaming application-data folder:
// "<AppData>\Corvane\ZuzaRavaze\ZariziDar.db" (ANSI names: the profile path is ANSI).
inline constexpr char kMakerFolder[] = "Corvane";
inline constexpr char kIdProfileFolder[] = "ZuzaRavaze";
inline constexpr char kIdProfileFile[] = "ZariziDar.db";
// The shared-memory region that holds the machine identifier while copies of one program
// file run: this prefix and the MD5 of the upper-cased program path, in the namespace of
// administrators' objects (utils/AdminObjects.h).
inline constexpr char kIdRegionPrefix[] = "MirelDownloader.VXGuid.";

}  // namespace config
