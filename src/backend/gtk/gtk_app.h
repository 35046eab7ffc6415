#pragma once
// The Linux application object and form factory.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/gtk/gobject_ptr.h"
#include "platform/app.h"
#include "platform/form.h"

namespace brek::gtk {

// The form of a web address handed to the desktop's handler: printable ASCII
// only (see ShellAddress in app/web_address.h), its host through GLib's IDNA
// conversion. Nothing when the address is no web address or has no such form.
std::optional<std::string> ShellAddressOf(std::string_view url);

class GtkApp final : public plat::App, public plat::FormFactory {
 public:
  GtkApp(int argc, char** argv);

  Version GetVersion() const override;
  std::string ProgramFolder() const override { return m_folder; }
  std::string ExeName() const override { return m_exeName; }
  std::string CommandLine() const override { return m_commandLine; }
  char PathSeparator() const override { return '/'; }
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

  // The main loop ends when the last form is gone.
  void FormCreated() { ++m_forms; }
  void FormDestroyed();
  int FormCount() const { return m_forms; }

 private:
  std::string m_folder;
  std::string m_exeName;
  std::string m_commandLine;
  int m_forms = 0;
};

// The application object of this process (there is one).
GtkApp& TheApp();

// One line of the client's log (standard error), also before the
// application object exists.
void LogLine(std::string_view line) noexcept;

}  // namespace brek::gtk
