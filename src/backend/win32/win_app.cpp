#include "backend/win32/win_app.h"

#include <shellapi.h>
#include <wininet.h>

#include <cstdio>
#include <cstdlib>

#include "app/web_address.h"
#include "backend/win32/barrier.h"
#include "backend/win32/text.h"
#include "build_config.h"

namespace brek::win32 {
namespace {

WinApp* g_app = nullptr;

}  // namespace

std::string ArgumentsOf(std::string_view line) {
  std::size_t i = 0;
  if (!line.empty() && line[0] == '"') {
    const auto close = line.find('"', 1);
    i = close == std::string_view::npos ? line.size() : close + 1;
  } else {
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
  }
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  return std::string(line.substr(i));
}

WinApp::WinApp(HINSTANCE instance) : m_instance(instance) {
  g_app = this;
  SetFailureLog(LogToApp);
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  const std::string self = AnsiToUtf8(path);
  const auto slash = self.rfind('\\');
  m_folder = slash == std::string::npos ? std::string() : self.substr(0, slash);
  if (m_folder.size() == 2 && m_folder[1] == ':') m_folder += '\\';  // a drive root keeps its "\"
  m_exeName = slash == std::string::npos ? self : self.substr(slash + 1);
  if (auto dot = m_exeName.rfind('.'); dot != std::string::npos) m_exeName.resize(dot);
  m_commandLine = AnsiToUtf8(ArgumentsOf(GetCommandLineA()));
}

WinApp::~WinApp() {
  if (g_app == this) {
    g_app = nullptr;
    SetFailureLog(nullptr);
  }
}

WinApp& TheApp() {
  return *g_app;
}

WinApp* CurrentApp() noexcept {
  return g_app;
}

Version WinApp::GetVersion() const {
  return {BREKMOOR_VERSION_MAJOR, BREKMOOR_VERSION_MINOR, BREKMOOR_VERSION_REVISION, BREKMOOR_RELEASE_TIME};
}

std::optional<std::string> WinApp::SystemTempPath() const {
  char buffer[260] = {};
  const DWORD n = GetTempPathA(260, buffer);
  if (n == 0 || n > 260) return std::nullopt;
  return AnsiToUtf8(std::string(buffer, n));
}

std::optional<std::span<const std::byte>> WinApp::FindResource(std::string_view type, int id) const {
  const std::string t(type);
  // The resource compiler files these type names under the system's
  // numbered types (RT_BITMAP, RT_HTML), not by name.
  LPCSTR rtype = t == "BITMAP" ? MAKEINTRESOURCEA(2) : t == "HTML" ? MAKEINTRESOURCEA(23) : t.c_str();
  HRSRC res = ::FindResourceA(m_instance, MAKEINTRESOURCEA(id), rtype);
  if (!res) return std::nullopt;
  HGLOBAL loaded = LoadResource(m_instance, res);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) return std::nullopt;
  return std::span<const std::byte>(static_cast<const std::byte*>(data), SizeofResource(m_instance, res));
}

// Every line the program logs reports a failure: written with the error type.
void WinApp::LogEvent(std::string_view line) {
  const std::string ansi = Utf8ToAnsi(line);
  if (HANDLE source = RegisterEventSourceA(nullptr, "Brekmoor")) {
    LPCSTR strings[] = {ansi.c_str()};
    ReportEventA(source, EVENTLOG_ERROR_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr);
    DeregisterEventSource(source);
  }
  OutputDebugStringA((ansi + "\n").c_str());
  // Tests and support can collect the same lines in a file of their choosing.
  char logPath[MAX_PATH] = {};
  if (GetEnvironmentVariableA("BREKMOOR_EVENT_LOG", logPath, MAX_PATH) > 0) {
    if (FILE* f = std::fopen(logPath, "ab")) {
      std::fwrite(line.data(), 1, line.size(), f);
      std::fputc('\n', f);
      std::fclose(f);
    }
  }
}

void WinApp::DoEvents() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // leave it for the main loop
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

bool WinApp::IsOnline() {
  DWORD flags = 0;
  return InternetGetConnectedState(&flags, 0) != FALSE;
}

plat::MsgResult WinApp::MessageBox(std::string_view text, plat::MsgButtons buttons, plat::MsgIcon icon,
                                   std::string_view title) {
  UINT style = buttons == plat::MsgButtons::YesNo ? MB_YESNO : MB_OK;
  switch (icon) {
    case plat::MsgIcon::Warning:
      style |= MB_ICONEXCLAMATION;
      break;
    case plat::MsgIcon::Question:
      style |= MB_ICONQUESTION;
      break;
    case plat::MsgIcon::Information:
      style |= MB_ICONINFORMATION;
      break;
  }
  const int answer = ::MessageBoxA(GetActiveWindow(), Utf8ToAnsi(text).c_str(), Utf8ToAnsi(title).c_str(),
                                   style | MB_SETFOREGROUND);
  if (buttons == plat::MsgButtons::Ok) return plat::MsgResult::Ok;
  return answer == IDYES ? plat::MsgResult::Yes : plat::MsgResult::No;
}

void WinApp::ShellOpen(std::string_view file, std::string_view parameters) {
  // An address goes in its ASCII form, so that the conversion below changes
  // nothing; a program's path and parameters must convert exactly.
  const std::optional<std::string> f = IsWebAddress(file) ? ShellAddressOf(file) : Utf8ToAnsiExact(file);
  const std::optional<std::string> p = Utf8ToAnsiExact(parameters);
  if (!f || !p) {
    LogEvent("App.ShellOpen: not opened, no exact form in the ANSI code page: " + std::string(file));
    return;
  }
  ShellExecuteA(nullptr, "open", f->c_str(), p->empty() ? nullptr : p->c_str(), nullptr, SW_SHOWNORMAL);
}

void WinApp::End() {
  ExitProcess(0);
}

void WinApp::FormDestroyed() {
  // Wakes the loop, which ends once the current message is over and still
  // no window is left: a handler may close the last window and open the
  // next one (the login hands over to the main window).
  if (--m_forms == 0) PostMessageA(nullptr, WM_NULL, 0, 0);
}

int WinApp::Run() {
  MSG msg;
  while (m_forms > 0 && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}

}  // namespace brek::win32
