// Small Win32 services of the toolkit: the log sink, text conversion, the GDI+ session.
#include <windows.h>
#include "uikit/GdiplusInclude.h"

#include "uikit/UiLog.h"
#include "uikit/UiText.h"
#include "uikit/Win32Owners.h"

namespace uikit {

namespace {

void DebugSink(LogLevel, const std::string& message) {
    // Converts the UTF-8 message for the wide debug output call and ends it with a line feed.
    OutputDebugStringW((Widen(message) + L"\n").c_str());
}

LogSink g_sink = DebugSink;

// Counts the live GdiplusSession objects; the first constructor starts GDI+ and the last
// destructor shuts it down.
int g_gdiplusUsers = 0;
ULONG_PTR g_gdiplusToken = 0;
// Remembers whether startup succeeded, so a start that failed is never shut down.
bool g_gdiplusOk = false;

}  // namespace

// A null sink restores debugger output instead of leaving nothing to call.
void SetLogSink(LogSink sink) { g_sink = sink ? sink : DebugSink; }

void Log(LogLevel level, const std::string& message) {
    DWORD saved = GetLastError();  // logging never changes the caller's last error
    g_sink(level, message);
    SetLastError(saved);
}

void LogWin32Error(const std::string& message, unsigned long code) {
    Log(LogLevel::Error, message + " error code: " + std::to_string(code));
}

std::wstring Widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    // The first call only asks for the UTF-16 length; a result of zero or less gives an empty
    // string.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(n > 0 ? n : 0, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string Narrow(std::wstring_view wide) {
    if (wide.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

GdiplusSession::GdiplusSession() {
    // Post-increment: only the holder that finds the count at zero starts GDI+; later holders just
    // join.
    if (g_gdiplusUsers++ > 0) return;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::Status status = Gdiplus::GdiplusStartup(&g_gdiplusToken, &input, nullptr);
    g_gdiplusOk = status == Gdiplus::Ok;
    if (!g_gdiplusOk) Log(LogLevel::Error, "GdiplusStartup failed, status " + std::to_string(status));
}

GdiplusSession::~GdiplusSession() {
    if (--g_gdiplusUsers > 0) return;
    if (g_gdiplusOk) Gdiplus::GdiplusShutdown(g_gdiplusToken);
    g_gdiplusOk = false;
}

// Every holder reports the same shared startup result.
bool GdiplusSession::Ok() const { return g_gdiplusOk; }

}  // namespace uikit
