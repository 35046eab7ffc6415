/*
 * Runs a DDE server for one topic and hands each execute command, converted to UTF-8, to a
 * handler. ServeLinkTopic builds the server, starts it and puts its lifetime in the returned
 * subscription. DDEML then calls the static callback, which finds the server through a
 * thread-local pointer, so a thread can have one server at a time. Starting and destroying it
 * belong on the same thread, as both that pointer and the DDEML instance are tied to it.
 */
#include "backend/win32/link_topic_dde.h"

#include <ddeml.h>

#include <string>
#include <vector>

#include "backend/win32/barrier.h"
#include "backend/win32/text.h"

namespace brek::win32 {

namespace {

class DdeServer;
// DDEML calls back without a user value: the one server of this thread.
thread_local DdeServer* t_server = nullptr;

class DdeServer {
 public:
  DdeServer(plat::App& app, std::string service, std::string topic,
            std::function<bool(std::string_view)> onExecute)
      : m_app(app),
        m_service(std::move(service)),
        m_topic(std::move(topic)),
        m_onExecute(std::move(onExecute)) {}
  // Undoes however much of Start succeeded: the name is withdrawn before its string handle is
  // freed, and the instance goes last because the other calls need it.
  ~DdeServer() {
    if (m_inst) {
      if (m_hszService) DdeNameService(m_inst, m_hszService, nullptr, DNS_UNREGISTER);
      if (m_hszService) DdeFreeStringHandle(m_inst, m_hszService);
      if (m_hszTopic) DdeFreeStringHandle(m_inst, m_hszTopic);
      DdeUninitialize(m_inst);
    }
    // A server refused by Start because another one was running must not clear that one's entry.
    if (t_server == this) t_server = nullptr;
  }
  DdeServer(const DdeServer&) = delete;
  DdeServer& operator=(const DdeServer&) = delete;

  bool Start() {
    if (t_server) return false;
    // Set before DdeInitializeA, so that a callback finds the server from the first moment. On a
    // failure below, the destructor resets it.
    t_server = this;
    const UINT error =
        DdeInitializeA(&m_inst, Callback,
                       APPCLASS_STANDARD | CBF_FAIL_ADVISES | CBF_FAIL_POKES | CBF_FAIL_REQUESTS |
                           CBF_SKIP_REGISTRATIONS | CBF_SKIP_UNREGISTRATIONS,
                       0);
    if (error != DMLERR_NO_ERROR) {
      // Zero tells the destructor that there is no instance to release.
      m_inst = 0;
      m_app.LogEvent("LinkTopic: DdeInitialize failed with " + std::to_string(error));
      return false;
    }
    m_hszService = DdeCreateStringHandleA(m_inst, Utf8ToAnsi(m_service).c_str(), CP_WINANSI);
    m_hszTopic = DdeCreateStringHandleA(m_inst, Utf8ToAnsi(m_topic).c_str(), CP_WINANSI);
    if (!m_hszService || !m_hszTopic || !DdeNameService(m_inst, m_hszService, nullptr, DNS_REGISTER)) {
      m_app.LogEvent("LinkTopic: the service " + m_service + " cannot be registered");
      return false;
    }
    return true;
  }

 private:
  static HDDEDATA CALLBACK Callback(UINT type, UINT, HCONV, HSZ hsz1, HSZ hsz2, HDDEDATA data, ULONG_PTR,
                                    ULONG_PTR) noexcept {
    DdeServer* s = t_server;
    if (!s) return nullptr;
    // Chosen before the guarded part, so an execute whose handler throws is still answered as not
    // processed.
    HDDEDATA result = type == XTYP_EXECUTE ? reinterpret_cast<HDDEDATA>(DDE_FNOTPROCESSED) : nullptr;
    Guarded("LinkTopic", [&] {
      switch (type) {
        case XTYP_CONNECT:
          // hsz1 the topic, hsz2 the service.
          result = reinterpret_cast<HDDEDATA>(
              static_cast<ULONG_PTR>(DdeCmpStringHandles(hsz1, s->m_hszTopic) == 0 &&
                                     DdeCmpStringHandles(hsz2, s->m_hszService) == 0));
          break;
        case XTYP_EXECUTE:
          if (DdeCmpStringHandles(hsz1, s->m_hszTopic) == 0)
            result = reinterpret_cast<HDDEDATA>(
                static_cast<ULONG_PTR>(s->Execute(data) ? DDE_FACK : DDE_FNOTPROCESSED));
          break;
        default:
          break;
      }
    });
    return result;
  }

  bool Execute(HDDEDATA data) {
    // The first call, with no buffer, only returns the size in bytes; the second copies the data.
    const DWORD size = DdeGetData(data, nullptr, 0, 0);
    std::vector<char> bytes(size);
    if (size) DdeGetData(data, reinterpret_cast<LPBYTE>(bytes.data()), size, 0);
    // The command ends at its terminating zero, if it has one.
    std::string text(bytes.begin(), bytes.end());
    // Senders may count the terminator or padding in the size: the six bytes of "open" and two
    // zeros become the four characters "open". Without the cut, the handler would receive the
    // zeros too.
    if (auto zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
    return m_onExecute(AnsiToUtf8(text));
  }

  plat::App& m_app;
  std::string m_service, m_topic;
  std::function<bool(std::string_view)> m_onExecute;
  DWORD m_inst = 0;
  HSZ m_hszService = nullptr, m_hszTopic = nullptr;
};

}  // namespace

Subscription WinLinkTopics::ServeLinkTopic(std::string_view topic,
                                           std::function<bool(std::string_view)> onExecute) {
  auto server = std::make_shared<DdeServer>(m_app, m_app.ExeName(), std::string(topic), std::move(onExecute));
  // A server that failed to start is destroyed on this return, which releases its partial setup,
  // and the caller gets an empty subscription.
  if (!server->Start()) return {};
  return Subscription::Holding(std::move(server));
}

}  // namespace brek::win32
