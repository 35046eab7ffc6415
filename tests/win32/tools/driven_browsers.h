#pragma once
// Only in the end-to-end suite's build of the client (bin/driven/Brekmoor.exe,
// BREKMOOR_TEST_DRIVE); the release build carries none of it. Wine's
// WebBrowser control renders no page, so no login page can send the client
// its "app://loadgame|…" command. The test names that address in
// BREKMOOR_TEST_LOGIN_NAVIGATE; once the login browser's first page has been
// reported (loaded or failed), its control is sent there through its own
// Navigate2, as a page's link would send it, so that the control's
// BeforeNavigate2 reaches the client's command routing as on Windows.
#include "backend/win32/win.h"

#include <exdisp.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backend/win32/browser_ole.h"
#include "backend/win32/text.h"
#include "backend/win32/win_app.h"
#include "platform/browser.h"

namespace brek::test {

class DrivenBrowserFactory final : public plat::BrowserFactory {
 public:
  using Post = std::function<void(std::function<void()>)>;

  explicit DrivenBrowserFactory(plat::BrowserFactory& inner) : m_inner(inner) {
    char value[2048];
    const DWORD n = GetEnvironmentVariableA("BREKMOOR_TEST_LOGIN_NAVIGATE", value, sizeof value);
    if (n > 0 && n < sizeof value) m_address.assign(value, n);
  }
  void SetPost(Post post) { m_post = std::move(post); }

  std::unique_ptr<plat::Browser> CreateBrowser(WindowHandle holder, plat::BrowserEvents* events) override {
    // The first browser is the login's.
    if (m_address.empty() || !m_post || m_driven) return m_inner.CreateBrowser(holder, events);
    m_driven = true;
    auto relay = std::make_unique<Relay>(*this, events);
    auto browser = m_inner.CreateBrowser(holder, relay.get());
    m_control = static_cast<win32::OleBrowser&>(*browser).Control().As<IWebBrowser2>(IID_IWebBrowser2);
    m_relays.push_back(std::move(relay));
    return browser;
  }
  std::shared_ptr<plat::BrowserSpace> NewSpace() override { return m_inner.NewSpace(); }
  std::unique_ptr<plat::Browser> CreateBrowserIn(const std::shared_ptr<plat::BrowserSpace>& space,
                                                 WindowHandle holder, plat::BrowserEvents* events) override {
    return m_inner.CreateBrowserIn(space, holder, events);
  }

 private:
  // Passes every event on; the first page's end sends the control on.
  class Relay final : public plat::BrowserEvents {
   public:
    Relay(DrivenBrowserFactory& owner, plat::BrowserEvents* inner) : m_owner(owner), m_inner(inner) {}
    void BeforeNavigate2(std::string_view url, bool& cancel) override {
      m_inner->BeforeNavigate2(url, cancel);
    }
    void DownloadBegin() override { m_inner->DownloadBegin(); }
    void DocumentComplete(std::string_view url, bool topLevel) override {
      m_inner->DocumentComplete(url, topLevel);
      if (topLevel) m_owner.SendOn();
    }
    void TitleChange(std::string_view title) override { m_inner->TitleChange(title); }
    void NavigateError(std::string_view url, const plat::NavigateFailure& failure) override {
      m_inner->NavigateError(url, failure);
      m_owner.SendOn();
    }
    void NewWindow(std::string_view url, bool userGesture, bool& processed) override {
      m_inner->NewWindow(url, userGesture, processed);
    }

   private:
    DrivenBrowserFactory& m_owner;
    plat::BrowserEvents* m_inner;
  };

  // From the message loop, not from inside the control's own event.
  void SendOn() {
    if (m_address.empty() || !m_control) return;
    auto control = std::make_shared<win32::ComPtr<IWebBrowser2>>(std::move(m_control));
    const std::wstring address = win32::Utf8ToWide(m_address);
    m_address.clear();
    m_post([control, address] {
      win32::TheApp().LogEvent("Test drive: the login browser navigates to the test's address");
      VARIANT url;
      VariantInit(&url);
      url.vt = VT_BSTR;
      url.bstrVal = SysAllocStringLen(address.data(), static_cast<UINT>(address.size()));
      VARIANT empty;
      VariantInit(&empty);
      (*control)->Navigate2(&url, &empty, &empty, &empty, &empty);
      VariantClear(&url);
    });
  }

  plat::BrowserFactory& m_inner;
  Post m_post;
  std::string m_address;
  bool m_driven = false;
  win32::ComPtr<IWebBrowser2> m_control;
  std::vector<std::unique_ptr<Relay>> m_relays;
};

}  // namespace brek::test
