#pragma once
// The Windows application object and form factory.
#include "backend/win32/win.h"

#include <string>

#include "platform/app.h"
#include "platform/form.h"

namespace brek::win32 {

class WinApp final : public plat::App, public plat::FormFactory {
 public:
  // The newest application object is the process's (TheApp) until it goes.
  explicit WinApp(HINSTANCE instance);
  ~WinApp() override;
  WinApp(const WinApp&) = delete;
  WinApp& operator=(const WinApp&) = delete;

  Version GetVersion() const override;
  std::string ProgramFolder() const override { return m_folder; }
  std::string ExeName() const override { return m_exeName; }
  std::string CommandLine() const override { return m_commandLine; }
  char PathSeparator() const override { return '\\'; }
  std::optional<std::string> SystemTempPath() const override;
  std::optional<std::span<const std::byte>> FindResource(std::string_view type, int id) const override;
  void LogEvent(std::string_view line) override;
  void DoEvents() override;
  bool IsOnline() override;
  plat::MsgResult MessageBox(std::string_view text, plat::MsgButtons buttons, plat::MsgIcon icon,
                             std::string_view title) override;
  void ShellOpen(std::string_view file, std::string_view parameters) override;
  void End() override;

  std::unique_ptr<plat::Form> CreateForm(const plat::FormOptions& options, plat::FormEvents* events) override;

  HINSTANCE Instance() const { return m_instance; }
  // The message loop ends when the last form is gone.
  void FormCreated() { ++m_forms; }
  void FormDestroyed();
  // Runs the message loop until the process has no window left.
  int Run();

 private:
  HINSTANCE m_instance;
  std::string m_folder;
  std::string m_exeName;
  std::string m_commandLine;
  int m_forms = 0;
};

WinApp& TheApp();
// The application object, or nullptr when there is none (before it is made,
// after it has gone).
WinApp* CurrentApp() noexcept;

// The text after the program's path in a command line as the system gives it.
std::string ArgumentsOf(std::string_view commandLine);

}  // namespace brek::win32
