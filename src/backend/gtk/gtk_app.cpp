#include "backend/gtk/gtk_app.h"

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "app/web_address.h"
#include "backend/common/std_file_service.h"
#include "backend/gtk/guard.h"
#include "backend/gtk/icon_set.h"
#include "backend/gtk/image_decode.h"
#include "backend/gtk/resource_table.h"
#include "build_config.h"

namespace brek::gtk {
namespace {

GtkApp* g_app = nullptr;

std::string SelfPath() {
  std::vector<char> buf(4096);
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  return n > 0 ? std::string(buf.data(), static_cast<std::size_t>(n)) : std::string();
}

// The platform's part: the conversion. What it gives is checked by the core.
std::optional<std::string> HostToAscii(std::string_view host) {
  const std::string h(host);
  char* converted = g_hostname_to_ascii(h.c_str());
  std::optional<std::string> out;
  if (converted) out = converted;
  g_free(converted);
  return out;
}

}  // namespace

std::optional<std::string> ShellAddressOf(std::string_view url) {
  return ShellAddress(url, &HostToAscii);
}

GtkApp::GtkApp(int argc, char** argv) {
  g_app = this;
  const std::string self = SelfPath();
  const auto slash = self.rfind('/');
  m_folder = slash == std::string::npos ? std::string(".") : self.substr(0, slash == 0 ? 1 : slash);
  m_exeName = slash == std::string::npos ? self : self.substr(slash + 1);
  if (auto dot = m_exeName.rfind('.'); dot != std::string::npos && dot > 0) m_exeName.resize(dot);
  for (int i = 1; i < argc; ++i) {
    if (i > 1) m_commandLine += ' ';
    m_commandLine += argv[i];
  }
  // Every window without an icon of its own (the splash, the login window,
  // the dialogs and message boxes) carries the program's whole icon.
  if (auto ico = FindResource("ICON", 101)) {
    auto icons = DecodeIconSet(*ico);
    GList* list = IconList(icons);
    if (list) gtk_window_set_default_icon_list(list);
    g_list_free(list);
  }
}

GtkApp& TheApp() {
  return *g_app;
}

Version GtkApp::GetVersion() const {
  return {BREKMOOR_VERSION_MAJOR, BREKMOOR_VERSION_MINOR, BREKMOOR_VERSION_REVISION, BREKMOOR_RELEASE_TIME};
}

std::optional<std::string> GtkApp::SystemTempPath() const {
  // Not the shared /tmp: another local user could prepare the fixed names
  // there. The client and its updater compute the same folder.
  return plat::PlayerTempFolder([](const char* name) { return std::getenv(name); },
                                [](const std::string& line) { LogLine(line); });
}

std::optional<std::span<const std::byte>> GtkApp::FindResource(std::string_view type, int id) const {
  for (const ResourceBlob* r = kResourceBlobs; r->type; ++r) {
    if (r->id == id && type == r->type) {
      return std::span<const std::byte>(reinterpret_cast<const std::byte*>(r->begin),
                                        static_cast<std::size_t>(r->end - r->begin));
    }
  }
  return std::nullopt;
}

void LogLine(std::string_view line) noexcept {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

void GtkApp::LogEvent(std::string_view line) {
  LogLine(line);
}

void GtkApp::DoEvents() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

bool GtkApp::IsOnline() {
  return g_network_monitor_get_network_available(g_network_monitor_get_default());
}

namespace {

const char* MessageIconName(plat::MsgIcon icon) {
  switch (icon) {
    case plat::MsgIcon::Question:
      return "dialog-question";
    case plat::MsgIcon::Information:
      return "dialog-information";
    case plat::MsgIcon::Warning:
      break;
  }
  return "dialog-warning";
}

}  // namespace

// A dialog of our own rather than GtkMessageDialog, which shows no icon in
// GTK 3 and labels its buttons in the process's locale: the client's boxes
// carry their icon and the client's own button texts everywhere.
plat::MsgResult GtkApp::MessageBox(std::string_view text, plat::MsgButtons buttons, plat::MsgIcon icon,
                                   std::string_view title) {
  GtkWidget* dialog = gtk_dialog_new();
  const std::string t(title);
  gtk_window_set_title(GTK_WINDOW(dialog), t.c_str());
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_container_set_border_width(GTK_CONTAINER(row), 12);
  GtkWidget* image = gtk_image_new_from_icon_name(MessageIconName(icon), GTK_ICON_SIZE_DIALOG);
  gtk_widget_set_valign(image, GTK_ALIGN_START);
  const std::string body(text);
  GtkWidget* label = gtk_label_new(body.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 50);
  gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
  gtk_box_pack_start(GTK_BOX(row), image, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), label, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), row);

  const bool yesNo = buttons == plat::MsgButtons::YesNo;
  if (yesNo) {
    // Y and N answer as on Windows, with or without Alt; the texts carry no
    // mnemonic of their own.
    GtkAccelGroup* keys = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(dialog), keys);
    g_object_unref(keys);
    const std::pair<const char*, std::pair<GtkResponseType, guint>> answers[] = {
        {"是", {GTK_RESPONSE_YES, GDK_KEY_y}}, {"否", {GTK_RESPONSE_NO, GDK_KEY_n}}};
    for (const auto& [label, answer] : answers) {
      GtkWidget* button = gtk_dialog_add_button(GTK_DIALOG(dialog), label, answer.first);
      for (const GdkModifierType mods : {GdkModifierType(0), GDK_MOD1_MASK})
        gtk_widget_add_accelerator(button, "clicked", keys, answer.second, mods, GtkAccelFlags(0));
    }
  } else {
    gtk_dialog_add_button(GTK_DIALOG(dialog), "确定", GTK_RESPONSE_OK);
  }
  // Enter answers with the first button, as on Windows.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), yesNo ? GTK_RESPONSE_YES : GTK_RESPONSE_OK);
  gtk_widget_show_all(row);

  const gint answer = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  DoEvents();
  if (!yesNo) return plat::MsgResult::Ok;
  return answer == GTK_RESPONSE_YES ? plat::MsgResult::Yes : plat::MsgResult::No;
}

void GtkApp::ShellOpen(std::string_view file, std::string_view parameters) {
  // An address goes in its ASCII form, as on Windows: handlers of other
  // programs then see the address that passed the checks.
  std::string f(file);
  if (IsWebAddress(file)) {
    const std::optional<std::string> ascii = ShellAddressOf(file);
    if (!ascii) {
      LogEvent("App.ShellOpen: not opened, the address has no ASCII form: " + f);
      return;
    }
    f = *ascii;
  }
  GErrorPtr error;
  GError* raw = nullptr;
  if (f.find("://") != std::string::npos && parameters.empty()) {
    if (!g_app_info_launch_default_for_uri(f.c_str(), nullptr, &raw)) error.Reset(raw);
  } else {
    // A program: the parameters travel as one argument, exactly as given.
    const std::string p(parameters);
    char* argv[] = {const_cast<char*>(f.c_str()), p.empty() ? nullptr : const_cast<char*>(p.c_str()),
                    nullptr};
    if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &raw))
      error.Reset(raw);
  }
  if (error) LogEvent(std::string("App.ShellOpen: ") + f + ": " + error.Get()->message);
}

void GtkApp::End() {
  std::fflush(nullptr);
  std::exit(0);
}

namespace {
// Checked once the current event is over: a handler may close the last
// window and open the next one (the login hands over to the main window).
gboolean QuitIfNoForms(gpointer app) {
  Guarded("App.QuitIfNoForms", [&] {
    if (static_cast<GtkApp*>(app)->FormCount() == 0 && gtk_main_level() > 0) gtk_main_quit();
  });
  return G_SOURCE_REMOVE;
}
}  // namespace

void GtkApp::FormDestroyed() {
  if (--m_forms == 0 && gtk_main_level() > 0) g_idle_add(QuitIfNoForms, this);
}

}  // namespace brek::gtk
