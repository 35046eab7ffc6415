#pragma once
// The embedded browser on Windows: the system's WebBrowser control, hosted
// through COM in a child window of the holder.
#include "backend/win32/win.h"

#include <docobj.h>
#include <oaidl.h>
#include <unknwn.h>

#include <memory>
#include <optional>

#include "backend/win32/handles.h"
#include "platform/browser.h"

namespace brek::win32 {

class BrowserSite;  // the control's site and event sink (browser_ole.cpp)

// Identifiers that MinGW's import libraries lack.
// The command group in which the control asks its host (script errors).
inline constexpr GUID kDocHostCommandGroup = {
    0xf38bc242, 0xb950, 0x11d1, {0x89, 0x18, 0x00, 0xc0, 0x4f, 0xc2, 0xc8, 0x36}};
// IDocHostShowUI: the host of the control's message boxes.
inline constexpr GUID kIidDocHostShowUI = {
    0xc4d244b0, 0xd43e, 0x11cf, {0x89, 0x3b, 0x00, 0xaa, 0x00, 0xbd, 0xce, 0x1a}};

class OleBrowser final : public plat::Browser {
 public:
  OleBrowser(HWND holder, plat::BrowserEvents* events);
  // A handler of one of this browser's events may destroy it: the control
  // then leaves the holder at once and is closed once the event has returned.
  ~OleBrowser() override;
  OleBrowser(const OleBrowser&) = delete;
  OleBrowser& operator=(const OleBrowser&) = delete;

  void Navigate(std::string_view url) override;
  void Refresh() override;
  void ShowHtml(std::string_view html, std::string_view baseUrl) override;
  void SetSilent(bool silent) override;
  bool Silent() const override;
  void Move(Rect bounds) override;
  std::shared_ptr<plat::HtmlDocument> Document() override;
  void SetZoom(int percent) override;
  void SetMuted(bool muted) override;
  void Focus() override;
  void SetPageHidden(bool hidden) override;
  // What the control answered to the last zoom command; nothing while
  // none reached a control.
  std::optional<HRESULT> LastZoomResult() const { return m_zoomResult; }

  // The window the control lies in (a child of the holder), and whether
  // the control was created and activated in it.
  HWND HostWindow() const;
  bool HasControl() const;
  // The object the control raises its events on (tests raise them too).
  IDispatch* EventSink() const;
  // The control's object (nothing when it could not be created).
  ComPtr<IUnknown> Control() const;

 private:
  ComPtr<BrowserSite> m_site;  // one reference
  bool m_silence = false;      // this browser asks for the process's silence
  std::optional<HRESULT> m_zoomResult;
};

// The control's optical zoom command, on any object with IWebBrowser2's
// ExecWB (a fake in the tests).
template <typename Target>
HRESULT ExecOpticalZoom(Target& browser, int percent) {
  VARIANT in;
  VariantInit(&in);
  in.vt = VT_I4;
  in.lVal = percent;
  return browser.ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &in, nullptr);
}

// Creates browsers; OLE is initialised for the thread while it exists.
class OleBrowserFactory final : public plat::BrowserFactory {
 public:
  OleBrowserFactory();
  ~OleBrowserFactory() override;
  OleBrowserFactory(const OleBrowserFactory&) = delete;
  OleBrowserFactory& operator=(const OleBrowserFactory&) = delete;
  std::unique_ptr<plat::Browser> CreateBrowser(WindowHandle holder, plat::BrowserEvents* events) override;

 private:
  bool m_oleStarted = false;
};

}  // namespace brek::win32
