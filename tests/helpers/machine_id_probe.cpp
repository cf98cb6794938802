// machine-id-probe OUTFILE [--die-holding MS] [--linger MS]: reads this machine's
// identity sources and the identifier, and appends them to OUTFILE as JSON lines
// (UTF-8): {"mac"}, {"disk_found", "disk"}, {"cpu"}, then {"guid", "us", "home"}
// from GetMachineGuidText, the microseconds it took and where the shared block lives
// ("region", the program file's named region, or "none" when this copy had none and
// computed alone); its log lines go to the usual per-run log.
//   --die-holding MS  instead: claim the shared block (state 255) as a computing copy
//                     would, write {"holding": true|false}, sleep MS and exit with 3
//                     without publishing, as a copy that dies while computing.
//   --linger MS       after the identifier, stay running MS more (so copies overlap
//                     and the shared block outlives the first).
// Exit code 0 when it ran, 2 on bad usage.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <string>

#include <nlohmann/json.hpp>

#include "VXMacID/CpuBrand.h"
#include "VXMacID/HddFetcher.h"
#include "VXMacID/MacFetcher.h"
#include "VXMacID/MachineGuid.h"
#include "VXMacID/SharedBlockHome.h"
#include "minilib/Logger.h"
#include "tests/helpers/JsonLinesOutput.h"

using nlohmann::json;

namespace {

using Output = JsonLinesOutput;

int Usage() {
  std::fwprintf(stderr, L"usage: machine-id-probe OUTFILE [--die-holding MS] [--linger MS]\n");
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return Usage();
  Output out(argv[1]);
  long dieHoldingMs = -1;
  long lingerMs = 0;
  for (int i = 2; i < argc; ++i) {
    const std::wstring option = argv[i];
    if (i + 1 >= argc) return Usage();
    const long value = std::wcstol(argv[++i], nullptr, 10);
    if (option == L"--die-holding") {
      dieHoldingMs = value;
    } else if (option == L"--linger") {
      lingerMs = value;
    } else {
      return Usage();
    }
  }
  const unsigned long pid = GetCurrentProcessId();

  if (dieHoldingMs >= 0) {
    VXMacID::SharedIdBlock* block = VXMacID::ProcessIdBlock();
    uint32_t expected = VXMacID::kIdStateEmpty;
    const bool holding = block != nullptr && std::atomic_ref<uint32_t>(block->state).compare_exchange_strong(
                                                 expected, VXMacID::kIdStateComputing);
    out.Write(json{{"holding", holding}, {"pid", pid}});
    Sleep(static_cast<DWORD>(dieHoldingMs));
    ExitProcess(3);  // dies without publishing
  }

  uint8_t mac[6] = {};
  VXMacID::CMacFetcher().Fetch(mac);
  out.Write(json{{"mac", VXMacID::MacText({mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]})}, {"pid", pid}});
  std::string serial, model, firmware;
  const bool diskFound = VXMacID::CHddFetcher().Fetch(serial, model, firmware);
  out.Write(json{{"disk_found", diskFound}, {"disk", serial + model + firmware}, {"pid", pid}});
  std::string brand;
  VXMacID::ReadCpuBrand(brand);
  out.Write(json{{"cpu", brand}, {"pid", pid}});

  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  const std::string guid = VXMacID::GetMachineGuidText();
  QueryPerformanceCounter(&end);
  const double micros = static_cast<double>(end.QuadPart - start.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
  // Where the block lives: the program file's region, or nowhere (computed alone).
  const bool regionHome = VXMacID::ProcessIdBlock() != nullptr;
  out.Write(json{{"guid", guid}, {"us", micros}, {"home", regionHome ? "region" : "none"}, {"pid", pid}});
  if (lingerMs > 0) Sleep(static_cast<DWORD>(lingerMs));
  minilib::Logger::Instance().Flush(3000);
  return 0;
}
