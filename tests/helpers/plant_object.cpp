// plant-object OUTFILE KIND TARGET MS [--sddl SDDL] [--ready HEX32] [--flip]: makes (or
// opens) the named object the program would use, as another process of the machine could,
// writes {"name", "created", "error", "owner"} to OUTFILE (a JSON line, UTF-8), holds it
// MS milliseconds and exits with 0 (2 on bad usage, 1 when the object could not be had).
//   KIND idblock  the machine-id block of the program file TARGET (a Windows path)
//   KIND mutex    the instance mutex of this session (TARGET is ignored)
//   --sddl SDDL   the descriptor to make it with (default: the program's own, for
//                 administrators and SYSTEM); "none" makes it without one
//   --ready HEX32 (idblock) a "ready" state with these 16 bytes as the identifier
//   --flip        (idblock) while holding it, change the state between 200, 201, 255 and
//                 254 without pause, as a process that keeps the block busy for ever
#include <windows.h>
#include <sddl.h>

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <string>

#include <nlohmann/json.hpp>

#include "VXMacID/SharedBlockHome.h"
#include "app/SingletonName.h"
#include "minilib/Logger.h"
#include "minilib/StringConvert.h"
#include "minilib/UniqueHandle.h"
#include "tests/helpers/JsonLinesOutput.h"
#include "utils/AdminObjects.h"

using nlohmann::json;

namespace {

int Usage() {
  std::fwprintf(stderr,
                L"usage: plant-object OUTFILE idblock|mutex TARGET MS [--sddl SDDL] [--ready HEX32] [--flip]\n");
  return 2;
}

bool ParseId(const std::wstring& hex, uint8_t id[16]) {
  if (hex.size() != 32) return false;
  for (int i = 0; i < 16; ++i) id[i] = static_cast<uint8_t>(std::wcstoul(hex.substr(i * 2, 2).c_str(), nullptr, 16));
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 5) return Usage();
  // Its lines are no part of the run under test: it writes none (the log file, if any,
  // is made now, before the test starts the program).
  minilib::Logger::Instance().Stop(3000);
  JsonLinesOutput out(argv[1]);
  const std::wstring kind = argv[2];
  const std::wstring target = argv[3];
  const DWORD holdMs = static_cast<DWORD>(std::wcstoul(argv[4], nullptr, 10));
  std::wstring sddl;
  std::wstring ready;
  bool flip = false;
  for (int i = 5; i < argc; ++i) {
    const std::wstring option = argv[i];
    if (option == L"--flip") {
      flip = true;
    } else if (option == L"--sddl" && i + 1 < argc) {
      sddl = argv[++i];
    } else if (option == L"--ready" && i + 1 < argc) {
      ready = argv[++i];
    } else {
      return Usage();
    }
  }

  utils::AdminObjectSecurity programs;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  SECURITY_ATTRIBUTES given{};
  SECURITY_ATTRIBUTES* attributes = programs.Attributes();
  if (sddl == L"none") {
    attributes = nullptr;
  } else if (!sddl.empty()) {
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
      return Usage();
    }
    given = SECURITY_ATTRIBUTES{sizeof(given), descriptor, FALSE};
    attributes = &given;
  }

  std::wstring name;
  minilib::UniqueHandle object;
  if (kind == L"idblock") {
    name = VXMacID::IdRegionNameFor(target);
    object.Reset(CreateFileMappingW(INVALID_HANDLE_VALUE, attributes, PAGE_READWRITE, 0,
                                    static_cast<DWORD>(sizeof(VXMacID::SharedIdBlock)), name.c_str()));
  } else if (kind == L"mutex") {
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    name = utils::AdminObjectName(SingletonMutexName(session));
    object.Reset(CreateMutexW(attributes, FALSE, name.c_str()));
  } else {
    return Usage();
  }
  const DWORD error = GetLastError();
  if (descriptor) LocalFree(descriptor);
  const std::wstring owner = object ? utils::OwnerOfObject(object.Get(), "Main").sid : L"";
  out.Write(json{{"name", minilib::WideToUtf8(name)},
                 {"created", object.IsValid() && error != ERROR_ALREADY_EXISTS},
                 {"error", object.IsValid() ? (error == ERROR_ALREADY_EXISTS ? 183 : 0) : error},
                 {"owner", minilib::WideToUtf8(owner)},
                 {"pid", GetCurrentProcessId()}});
  if (!object) return 1;

  VXMacID::UniqueMappedView view;
  VXMacID::SharedIdBlock* block = nullptr;
  if (kind == L"idblock") {
    view.Reset(MapViewOfFile(object.Get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(VXMacID::SharedIdBlock)));
    block = static_cast<VXMacID::SharedIdBlock*>(view.Get());
    if (!block) return 1;
    if (!ready.empty()) {
      if (!ParseId(ready, block->id)) return Usage();
      std::atomic_ref<uint32_t>(block->state).store(VXMacID::kIdStateReady);
    }
  }
  const ULONGLONG end = GetTickCount64() + holdMs;
  if (flip && block) {
    static constexpr uint32_t kStates[] = {200, 201, 255, 254};
    for (unsigned i = 0; GetTickCount64() < end; ++i) {
      std::atomic_ref<uint32_t>(block->state).store(kStates[i % 4]);
      if (i % 64 == 0) SwitchToThread();
    }
  } else {
    Sleep(holdMs);
  }
  return 0;
}
