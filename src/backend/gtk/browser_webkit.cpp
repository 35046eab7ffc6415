#include "backend/gtk/browser_webkit.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>
#include <utility>

#include "backend/gtk/gobject_ptr.h"
#include "backend/gtk/gtk_app.h"
#include "backend/gtk/guard.h"
#include "backend/gtk/owned_widget.h"
#include "backend/gtk/webkit_key_passes.h"
#include "backend/gtk/webkit_spaces.h"

namespace brek::gtk {
namespace {

// The client's own scripts run in a world of their own: the page's scripts
// can neither see nor replace them.
constexpr char kWorld[] = "brekmoor";
constexpr char kFrameLoaded[] = "brekFrameLoaded";

// Every frame but the top one reports its completion; the top document's
// completion comes from the view's load-finished.
constexpr char kFrameScript[] =
    "if (window !== window.top) {"
    "  window.addEventListener('load', function () {"
    "    window.webkit.messageHandlers.brekFrameLoaded.postMessage(String(location.href));"
    "  });"
    "}";

constexpr char kRootMarkupEmptyScript[] =
    "(function () { var e = document.documentElement; return !e || e.innerHTML === ''; })()";

// A JavaScript string literal for any text.
std::string JsString(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == '<' || c == '>') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

struct WebKitBrowser::Core : std::enable_shared_from_this<Core> {
  struct Completion {
    std::string url;
    bool topLevel;
  };

  plat::BrowserEvents* events = nullptr;
  GtkWidget* holder = nullptr;
  OwnedWidget view;                           // our own reference, besides the holder's
  std::shared_ptr<plat::BrowserSpace> space;  // kept until the view is gone
  GObjectPtr<WebKitUserContentManager> content;
  GObjectPtr<GCancellable> cancellable;
  bool closed = false;
  bool silent = false;
  bool suppressContextMenu = false;
  bool htmlShown = false;  // by the handler of the current load failure
  int depth = 0;           // events being delivered
  std::shared_ptr<plat::HtmlDocument> document;
  std::deque<Completion> completions;
  bool evaluating = false;

  WebKitWebView* View() const { return WEBKIT_WEB_VIEW(view.Get()); }

  // Runs an event handler while keeping this object alive; nothing once
  // the browser is gone. A handler that fails counts as no handler.
  template <typename F>
  void Deliver(const char* where, F&& f) {
    if (closed || !events) return;
    auto keep = shared_from_this();
    ++depth;
    Guarded(where, [&] { f(*events); });
    --depth;
  }

  void Close();
  void TopLevelFinished(std::string url);
  void QueueCompletion(std::string url, bool topLevel);
  void NextCompletion();
  void Evaluate(const std::string& script);

  static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self);
  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self);
  static void OnProcessEnded(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);
  static void OnTitle(GObject* view, GParamSpec*, gpointer self);
  static GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer self);
  static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                gpointer self);
  static gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);
  static gboolean OnPrint(WebKitWebView*, WebKitPrintOperation*, gpointer self);
  static void OnFrameLoaded(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
  static void OnRootMarkupEmpty(GObject* view, GAsyncResult* result, gpointer self);
  static void OnAnswerBody(GObject* resource, GAsyncResult* result, gpointer self);
  static gboolean OnScroll(GtkWidget* view, GdkEventScroll* event, gpointer self);
};

namespace {

// The top-level document as it was when its completion was reported.
class WebKitDocument final : public plat::HtmlDocument {
 public:
  WebKitDocument(std::weak_ptr<WebKitBrowser::Core> core, std::string url, bool empty)
      : m_core(std::move(core)), m_url(std::move(url)), m_empty(empty) {}

  std::string URL() const override { return m_url; }
  bool RootMarkupEmpty() const override { return m_empty; }
  void SetRootOverflow(std::string_view value) override {
    if (auto core = m_core.lock())
      core->Evaluate(
          "document.documentElement && (document.documentElement.style.overflow = " + JsString(value) + ");");
  }
  void SuppressContextMenu() override {
    if (auto core = m_core.lock()) core->suppressContextMenu = true;
  }

 private:
  std::weak_ptr<WebKitBrowser::Core> m_core;
  std::string m_url;
  bool m_empty;
};

gboolean Later(gpointer) {
  return G_SOURCE_REMOVE;
}

// A view closed inside one of its own signals, with its space: the space
// must outlast the view.
struct ClosingView {
  GtkWidget* view;
  std::shared_ptr<plat::BrowserSpace> space;
};

// The end of a view that was closed inside one of its own signals: run
// when the main loop comes back, or when the loop drops the source.
void DestroyView(gpointer data) {
  std::unique_ptr<ClosingView> closing(static_cast<ClosingView*>(data));
  Guarded("Browser.Close", [&] {
    OwnedWidget::Adopt(closing->view).Reset();
    closing->space.reset();
    TheApp().FormDestroyed();
  });
}

}  // namespace

void WebKitBrowser::Core::Close() {
  if (closed) return;
  closed = true;
  events = nullptr;
  WebKitSpace::ViewClosed(View());
  g_cancellable_cancel(cancellable.Get());
  g_signal_handlers_disconnect_by_data(content.Get(), this);
  webkit_user_content_manager_unregister_script_message_handler_in_world(content.Get(), kFrameLoaded, kWorld);
  // The view leaves its holder now, since the holder's window may go next.
  if (GtkWidget* parent = gtk_widget_get_parent(view.Get()))
    gtk_container_remove(GTK_CONTAINER(parent), view.Get());
  if (depth > 0) {
    // Inside one of the view's own signals: destroying it there would pull
    // it from under WebKit, so that waits for the main loop. It counts as
    // a window so that the loop runs until then.
    TheApp().FormCreated();
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, Later, new ClosingView{view.Release(), std::move(space)},
                    DestroyView);
  } else {
    view.Reset();
    space.reset();
  }
}

void WebKitBrowser::Core::Evaluate(const std::string& script) {
  if (closed) return;
  webkit_web_view_evaluate_javascript(View(), script.c_str(), -1, kWorld, nullptr, cancellable.Get(), nullptr,
                                      nullptr);
}

void WebKitBrowser::Core::QueueCompletion(std::string url, bool topLevel) {
  completions.push_back({std::move(url), topLevel});
  NextCompletion();
}

// The root element's markup cannot be read synchronously: each completion
// asks the page first, and completions are delivered one by one in the
// order they happened.
void WebKitBrowser::Core::NextCompletion() {
  if (closed || evaluating || completions.empty()) return;
  evaluating = true;
  auto* keep = new std::shared_ptr<Core>(shared_from_this());
  webkit_web_view_evaluate_javascript(View(), kRootMarkupEmptyScript, -1, kWorld, nullptr, cancellable.Get(),
                                      OnRootMarkupEmpty, keep);
}

void WebKitBrowser::Core::OnRootMarkupEmpty(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::shared_ptr<Core>> keep(static_cast<std::shared_ptr<Core>*>(data));
  Core& core = **keep;
  GError* raw = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &raw);
  GErrorPtr error(raw);
  GObjectPtr<JSCValue> owned(value);
  if (core.closed) return;
  core.evaluating = false;
  Guarded("Browser.DocumentComplete", [&] {
    if (core.completions.empty()) return;
    const Completion done = core.completions.front();
    core.completions.pop_front();
    // A page that cannot answer (no script context) has no markup to show.
    const bool empty = value ? jsc_value_to_boolean(value) != FALSE : true;
    const char* uri = webkit_web_view_get_uri(core.View());
    core.document = std::make_shared<WebKitDocument>(core.weak_from_this(), uri ? uri : "", empty);
    core.Deliver("Browser.DocumentComplete",
                 [&](plat::BrowserEvents& e) { e.DocumentComplete(done.url, done.topLevel); });
    core.NextCompletion();
  });
}

gboolean WebKitBrowser::Core::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                             WebKitPolicyDecisionType type, gpointer self) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  // Undecided (WebKit's own default) when anything here fails.
  return Guarded("Browser.BeforeNavigate2", FALSE, [&]() -> gboolean {
    auto* core = static_cast<Core*>(self);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string url = uri ? uri : "";
    GObjectPtr<WebKitPolicyDecision> hold(WEBKIT_POLICY_DECISION(g_object_ref(decision)));
    bool cancel = false;
    auto keep = core->shared_from_this();
    core->Deliver("Browser.BeforeNavigate2", [&](plat::BrowserEvents& e) { e.BeforeNavigate2(url, cancel); });
    // A browser closed by the handler goes nowhere.
    if (cancel || core->closed)
      webkit_policy_decision_ignore(decision);
    else
      webkit_policy_decision_use(decision);
    return TRUE;
  });
}

void WebKitBrowser::Core::OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  Guarded("Browser.LoadChanged", [&] {
    auto* core = static_cast<Core*>(self);
    if (event == WEBKIT_LOAD_STARTED) {
      core->Deliver("Browser.DownloadBegin", [](plat::BrowserEvents& e) { e.DownloadBegin(); });
    } else if (event == WEBKIT_LOAD_FINISHED) {
      const char* uri = webkit_web_view_get_uri(view);
      core->TopLevelFinished(uri ? uri : "");
    }
  });
}

namespace {

// An answer of the server whose body is being read, before its completion.
struct AnswerCheck {
  std::shared_ptr<WebKitBrowser::Core> core;
  std::string url;
  int status;
};

}  // namespace

// The server answered with an error status: as the Windows control does,
// that is reported with the status, and with whether a body came, before
// the document's completion; markup the handler shows takes its place.
void WebKitBrowser::Core::TopLevelFinished(std::string url) {
  WebKitWebResource* resource = webkit_web_view_get_main_resource(View());
  WebKitURIResponse* response = resource ? webkit_web_resource_get_response(resource) : nullptr;
  const int status = response ? static_cast<int>(webkit_uri_response_get_status_code(response)) : 0;
  if (status < 400) {
    QueueCompletion(std::move(url), true);
    return;
  }
  webkit_web_resource_get_data(resource, cancellable.Get(), OnAnswerBody,
                               new AnswerCheck{shared_from_this(), std::move(url), status});
}

void WebKitBrowser::Core::OnAnswerBody(GObject* resource, GAsyncResult* result, gpointer data) {
  std::unique_ptr<AnswerCheck> check(static_cast<AnswerCheck*>(data));
  GError* raw = nullptr;
  gsize length = 0;
  GCharPtr body(reinterpret_cast<gchar*>(
      webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(resource), result, &length, &raw)));
  GErrorPtr error(raw);
  Core& core = *check->core;
  if (core.closed) return;
  Guarded("Browser.NavigateError", [&] {
    // A body that cannot be read counts as one: the page shows as it came.
    // WebKit hands an empty body over as a lone terminating zero.
    const bool empty = !error && (length == 0 || (length == 1 && body.Get() && body.Get()[0] == '\0'));
    if (error)
      TheApp().LogEvent(std::string("Browser: the answer's body cannot be read: ") + error.Get()->message);
    core.htmlShown = false;
    core.Deliver("Browser.NavigateError", [&](plat::BrowserEvents& e) {
      e.NavigateError(check->url, plat::NavigateFailure{"http", check->status, empty});
    });
    if (!core.htmlShown && !core.closed) core.QueueCompletion(check->url, true);
  });
}

gboolean WebKitBrowser::Core::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                           gpointer self) {
  // WebKit's own error page when anything here fails.
  return Guarded("Browser.NavigateError", FALSE, [&]() -> gboolean {
    auto* core = static_cast<Core*>(self);
    const std::string url = uri ? uri : "";
    plat::NavigateFailure failure;
    if (error) {
      failure.domain = g_quark_to_string(error->domain);
      failure.code = error->code;
    }
    auto keep = core->shared_from_this();
    core->htmlShown = false;
    core->Deliver("Browser.NavigateError", [&](plat::BrowserEvents& e) { e.NavigateError(url, failure); });
    // Markup of the client's own replaces WebKit's error page.
    return core->htmlShown ? TRUE : FALSE;
  });
}

// The web process that served the page ended: the view stays empty until
// it loads again, and that is reported as a failure of the page it showed,
// for every view the process served.
void WebKitBrowser::Core::OnProcessEnded(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                         gpointer self) {
  Guarded("Browser.NavigateError", [&] {
    auto* core = static_cast<Core*>(self);
    const char* uri = webkit_web_view_get_uri(view);
    const std::string url = uri ? uri : "";
    TheApp().LogEvent("Browser: the web process of " + url + " ended (" +
                      std::to_string(static_cast<int>(reason)) + ")");
    const plat::NavigateFailure failure{plat::kPageProcessEnded, static_cast<std::int32_t>(reason)};
    auto keep = core->shared_from_this();
    core->htmlShown = false;
    core->Deliver("Browser.NavigateError", [&](plat::BrowserEvents& e) { e.NavigateError(url, failure); });
  });
}

void WebKitBrowser::Core::OnFrameLoaded(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                        gpointer self) {
  Guarded("Browser.FrameComplete", [&] {
    auto* core = static_cast<Core*>(self);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!value || !jsc_value_is_string(value)) return;
    const GCharPtr text(jsc_value_to_string(value));
    std::string url = text ? text.Get() : "";
    core->QueueCompletion(std::move(url), false);
  });
}

void WebKitBrowser::Core::OnTitle(GObject* view, GParamSpec*, gpointer self) {
  Guarded("Browser.TitleChange", [&] {
    const char* title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(view));
    const std::string text = title ? title : "";
    static_cast<Core*>(self)->Deliver("Browser.TitleChange",
                                      [&](plat::BrowserEvents& e) { e.TitleChange(text); });
  });
}

GtkWidget* WebKitBrowser::Core::OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
  Guarded("Browser.NewWindow", [&] {
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string url = uri ? uri : "";
    const bool gesture = webkit_navigation_action_is_user_gesture(action) != FALSE;
    bool processed = false;
    static_cast<Core*>(self)->Deliver("Browser.NewWindow",
                                      [&](plat::BrowserEvents& e) { e.NewWindow(url, gesture, processed); });
    // The client opens no browser windows of its own: an address that nobody
    // took is dropped.
    if (!processed) TheApp().LogEvent("Browser.NewWindow: not opened: " + url);
  });
  return nullptr;
}

gboolean WebKitBrowser::Core::OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                            WebKitHitTestResult*, gpointer self) {
  return Guarded("Browser.ContextMenu", FALSE,
                 [&]() -> gboolean { return static_cast<Core*>(self)->suppressContextMenu ? TRUE : FALSE; });
}

gboolean WebKitBrowser::Core::OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) {
  return Guarded("Browser.ScriptDialog", FALSE, [&]() -> gboolean {
    if (!static_cast<Core*>(self)->silent) return FALSE;
    // Hidden dialogs answer as if dismissed; leaving a page is not held up.
    if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
      webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
    return TRUE;
  });
}

// Ctrl + wheel zooms the page through the window's own handling: the view
// leaves the event to its parents instead of scrolling or zooming itself.
gboolean WebKitBrowser::Core::OnScroll(GtkWidget* view, GdkEventScroll* event, gpointer) {
  return Guarded("Browser.Scroll", FALSE, [&]() -> gboolean {
    if (event->state & GDK_CONTROL_MASK) g_signal_stop_emission_by_name(view, "scroll-event");
    return FALSE;
  });
}

// A page's window.print() would open the toolkit's print dialog.
gboolean WebKitBrowser::Core::OnPrint(WebKitWebView*, WebKitPrintOperation*, gpointer self) {
  return Guarded("Browser.Print", FALSE,
                 [&]() -> gboolean { return static_cast<Core*>(self)->silent ? TRUE : FALSE; });
}

WebKitBrowser::WebKitBrowser(GtkWidget* holder, plat::BrowserEvents* events,
                             std::shared_ptr<plat::BrowserSpace> space)
    : m_core(std::make_shared<Core>()) {
  Core& c = *m_core;
  c.events = events;
  c.holder = holder;
  c.space = std::move(space);
  c.cancellable.Reset(g_cancellable_new());
  c.content.Reset(webkit_user_content_manager_new());
  webkit_user_content_manager_register_script_message_handler_in_world(c.content.Get(), kFrameLoaded, kWorld);
  WebKitUserScript* script =
      webkit_user_script_new_for_world(kFrameScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(c.content.Get(), script);
  webkit_user_script_unref(script);

  // Pages may open windows from script, as in the system's browser control;
  // each request reaches NewWindow. The settings are the view's from its
  // making: changed later, they would reach a page that shares its web
  // process mid-way. Hardware acceleration is left as WebKit decides it for
  // this display (and as the player's GDK_GL and WEBKIT_* settings make it):
  // games draw with the GPU where there is one.
  GObjectPtr<WebKitSettings> settings(
      webkit_settings_new_with_settings("javascript-can-open-windows-automatically", TRUE, nullptr));
  WebKitWebContext* context = WebKitSpace::ContextOf(c.space.get());
  WebKitWebView* related = WebKitSpace::RelatedView(context);
  GtkWidget* view =
      GTK_WIDGET(related ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager",
                                        c.content.Get(), "settings", settings.Get(), nullptr)
                         : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                        c.content.Get(), "settings", settings.Get(), nullptr));
  c.view = OwnedWidget(view);
  WebKitSpace::ViewMade(WEBKIT_WEB_VIEW(view));
  // Said once, for whoever reads the log.
  static const bool told = [&settings] {
    const bool gpu = webkit_settings_get_hardware_acceleration_policy(settings.Get()) !=
                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
    TheApp().LogEvent(gpu ? "Browser: hardware acceleration on" : "Browser: hardware acceleration off");
    return true;
  }();
  (void)told;

  g_signal_connect(c.content.Get(), "script-message-received::brekFrameLoaded",
                   G_CALLBACK(Core::OnFrameLoaded), &c);
  c.view.Connect("decide-policy", G_CALLBACK(Core::OnDecidePolicy), &c);
  c.view.Connect("load-changed", G_CALLBACK(Core::OnLoadChanged), &c);
  c.view.Connect("load-failed", G_CALLBACK(Core::OnLoadFailed), &c);
  c.view.Connect("web-process-terminated", G_CALLBACK(Core::OnProcessEnded), &c);
  c.view.Connect("notify::title", G_CALLBACK(Core::OnTitle), &c);
  c.view.Connect("create", G_CALLBACK(Core::OnCreate), &c);
  c.view.Connect("context-menu", G_CALLBACK(Core::OnContextMenu), &c);
  c.view.Connect("script-dialog", G_CALLBACK(Core::OnScriptDialog), &c);
  c.view.Connect("scroll-event", G_CALLBACK(Core::OnScroll), &c);
  c.view.Connect("print", G_CALLBACK(Core::OnPrint), &c);
  FollowKeyPasses(view);

  if (holder && GTK_IS_LAYOUT(holder)) {
    gtk_layout_put(GTK_LAYOUT(holder), view, 0, 0);
  } else if (holder && GTK_IS_CONTAINER(holder)) {
    gtk_container_add(GTK_CONTAINER(holder), view);
  }
  gtk_widget_show(view);
}

WebKitBrowser::~WebKitBrowser() {
  m_core->Close();
}

void WebKitBrowser::Navigate(std::string_view url) {
  if (m_core->closed) return;
  webkit_web_view_load_uri(m_core->View(), std::string(url).c_str());
}

void WebKitBrowser::Refresh() {
  if (!m_core->closed) webkit_web_view_reload(m_core->View());
}

void WebKitBrowser::ShowHtml(std::string_view html, std::string_view baseUrl) {
  if (m_core->closed) return;
  const std::string content(html);
  const std::string base(baseUrl);
  // Shown as the content of the base address, so that the view's address
  // stays the page that failed.
  webkit_web_view_load_alternate_html(m_core->View(), content.c_str(), base.c_str(), base.c_str());
  m_core->htmlShown = true;
}

void WebKitBrowser::SetSilent(bool silent) {
  m_core->silent = silent;
}
bool WebKitBrowser::Silent() const {
  return m_core->silent;
}

void WebKitBrowser::Move(Rect bounds) {
  if (m_core->closed) return;
  GtkWidget* view = m_core->view.Get();
  // The system's control is placed beyond its holder's edges to cut off its
  // border. The view has no border, and the composited path draws a view
  // that its holder cuts off shifted by the part cut off: the view takes
  // the part of those bounds that lies in its holder.
  Rect place = bounds;
  GtkWidget* parent = gtk_widget_get_parent(view);
  if (parent && GTK_IS_LAYOUT(parent)) {
    int width = -1, height = -1;
    gtk_widget_get_size_request(parent, &width, &height);
    place.left = std::max(place.left, 0);
    place.top = std::max(place.top, 0);
    if (width > 0) place.right = std::min(place.right, width);
    if (height > 0) place.bottom = std::min(place.bottom, height);
    gtk_layout_move(GTK_LAYOUT(parent), view, place.left, place.top);
  }
  gtk_widget_set_size_request(view, std::max(1, place.Width()), std::max(1, place.Height()));
}

std::shared_ptr<plat::HtmlDocument> WebKitBrowser::Document() {
  return m_core->document;
}

void WebKitBrowser::SetZoom(int percent) {
  if (!m_core->closed) webkit_web_view_set_zoom_level(m_core->View(), percent / 100.0);
}

void WebKitBrowser::SetMuted(bool muted) {
  if (!m_core->closed) webkit_web_view_set_is_muted(m_core->View(), muted ? TRUE : FALSE);
}

void WebKitBrowser::Focus() {
  if (!m_core->closed) gtk_widget_grab_focus(m_core->view.Get());
}

// An unmapped view is a hidden page to WebKit: its visibility state is
// "hidden" and it draws no animation frames, while its web process runs its
// timers and connections on.
void WebKitBrowser::SetPageHidden(bool hidden) {
  if (!m_core->closed) gtk_widget_set_visible(m_core->view.Get(), hidden ? FALSE : TRUE);
}

GtkWidget* WebKitBrowser::View() const {
  return m_core->view.Get();
}

std::unique_ptr<plat::Browser> WebKitBrowserFactory::CreateBrowser(WindowHandle holder,
                                                                   plat::BrowserEvents* events) {
  return std::make_unique<WebKitBrowser>(reinterpret_cast<GtkWidget*>(holder), events);
}

std::shared_ptr<plat::BrowserSpace> WebKitBrowserFactory::NewSpace() {
  return std::make_shared<WebKitSpace>();
}

std::unique_ptr<plat::Browser> WebKitBrowserFactory::CreateBrowserIn(
    const std::shared_ptr<plat::BrowserSpace>& space, WindowHandle holder, plat::BrowserEvents* events) {
  return std::make_unique<WebKitBrowser>(reinterpret_cast<GtkWidget*>(holder), events, space);
}

}  // namespace brek::gtk
