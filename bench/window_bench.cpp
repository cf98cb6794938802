// The main window's responsiveness under Wine: time from process start to the first paint
// ("windowinit"), and the time to handle a click while 10,000 progress updates of one
// transfer wait in the UI task queue. Prints one JSON line on standard output.
#include <windows.h>

#include <cstdio>
#include <string>
#include <thread>

#include "minilib/UniqueHandle.h"
#include "tests/helpers/IdleRun.h"
#include "ui/MainWnd.h"
#include "uikit/SkinStore.h"

namespace {

constexpr uint32_t kQueuedUpdates = 10000;

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return (to.QuadPart - from.QuadPart) * 1000.0 / frequency.QuadPart;
}

// Milliseconds since the process was created, by the system clock.
double SinceProcessStart() {
  FILETIME created, exited, kernel, user, now;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  GetSystemTimeAsFileTime(&now);
  auto ticks = [](const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return (ticks(now) - ticks(created)) / 1e4;
}

class BenchWnd : private WithIdleRun, public CMainWnd {
 public:
  BenchWnd() : WithIdleRun(OneMissing()), CMainWnd(idle.Run()) {}
  double firstPaintMs = -1;
  LARGE_INTEGER clickPosted{}, clickHandled{};
  bool clicked = false;

  void Notify(uikit::TNotifyUI& msg) override {
    if (msg.sType == L"click" && msg.SenderName() == L"custom_install_btn") {
      QueryPerformanceCounter(&clickHandled);
      clicked = true;
    }
    CMainWnd::Notify(msg);
  }

 protected:
  void OnPrepare() override {
    CMainWnd::OnPrepare();
    firstPaintMs = SinceProcessStart();
  }

 private:
  static InstalledComponentMap OneMissing() {
    InstalledComponentMap map;
    map[7].installed = false;
    return map;
  }
};

void Pump(const std::function<bool()>& done, DWORD ms) {
  const DWORD start = GetTickCount();
  MSG msg;
  while (!done() && GetTickCount() - start < ms) {
    if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT) != WAIT_OBJECT_0) continue;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

// Starts this program again with "--warm" and waits for it: its first paint is the warm
// figure (the Wine server, the desktop and the files are already up).
void RunWarm() {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\" --warm";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    std::printf("{\"warmRun\":\"CreateProcessW failed: %lu\"}\n", GetLastError());
    return;
  }
  minilib::UniqueHandle thread(process.hThread), child(process.hProcess);
  WaitForSingleObject(child.Get(), 120000);
}

int Measure() {
  BenchWnd wnd;
  wnd.LoadSkin();
  if (!wnd.Create(nullptr, kMainWindowTitle, uikit::kPopupDialogStyle)) return 2;
  wnd.CenterWindow();
  wnd.ShowWindow(true);
  Pump([&] { return wnd.firstPaintMs >= 0; }, 20000);

  // A fast transfer: the worker queues every update before the UI thread gets to them.
  std::thread worker([&] {
    wnd.OnTransferStarted();
    for (uint32_t i = 0; i < kQueuedUpdates; ++i) wnd.OnTransferProgress(i * 100 / kQueuedUpdates, i);
  });
  worker.join();
  const uikit::UiRect button = wnd.FindControl(L"custom_install_btn")->GetPos();
  const LPARAM at = MAKELPARAM((button.left + button.right) / 2, (button.top + button.bottom) / 2);
  QueryPerformanceCounter(&wnd.clickPosted);
  PostMessageW(wnd.GetHWND(), WM_MOUSEMOVE, 0, at);
  PostMessageW(wnd.GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(wnd.GetHWND(), WM_LBUTTONUP, 0, at);
  Pump([&] { return wnd.clicked; }, 60000);

  const std::vector<uint32_t> samples = wnd.Speeds().Values();
  bool inOrder = samples.size() == 3000;
  for (size_t i = 0; inOrder && i < samples.size(); ++i) inOrder = samples[i] == i;
  std::printf("{\"firstPaintMs\":%.1f,\"clickWithQueuedUpdatesMs\":%.1f,\"queuedUpdates\":%u,"
              "\"samplesKept\":%zu,\"samplesInOrder\":%s,\"clicked\":%s}\n",
              wnd.firstPaintMs, wnd.clicked ? Milliseconds(wnd.clickPosted, wnd.clickHandled) : -1.0,
              kQueuedUpdates, samples.size(), inOrder ? "true" : "false", wnd.clicked ? "true" : "false");
  std::fflush(stdout);
  return wnd.clicked ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool warm = argc > 1 && std::string(argv[1]) == "--warm";
  std::printf("%s ", warm ? "warm" : "cold");
  std::fflush(stdout);
  const int code = Measure();
  if (!warm) RunWarm();
  return code;
}
