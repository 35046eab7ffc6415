#include "backend/win32/notify_area.h"

#include <algorithm>
#include <cstring>

#include "backend/win32/text.h"
#include "backend/win32/win_file_service.h"
#include "backend/win32/window_base.h"
#include "base/go_on.h"

namespace brek::win32 {

void CopyAnsiField(char* field, std::size_t size, const std::string& ansi) {
  if (size == 0) return;
  std::size_t n = 0;
  while (n < ansi.size()) {
    const bool lead = IsDBCSLeadByte(static_cast<BYTE>(ansi[n])) && n + 1 < ansi.size();
    const std::size_t step = lead ? 2 : 1;
    if (n + step > size - 1) break;
    n += step;
  }
  std::memcpy(field, ansi.data(), n);
  field[n] = '\0';
}

NOTIFYICONDATAA NotifyIconRecord(const plat::NotifyIconData& data, HICON icon) {
  NOTIFYICONDATAA nid{};
  nid.cbSize = kNotifyIconRecordSize;
  nid.hWnd = reinterpret_cast<HWND>(data.window);
  nid.uID = static_cast<UINT>(data.id);
  nid.uFlags = data.flags;
  nid.uCallbackMessage = static_cast<UINT>(data.callbackMessage);
  nid.hIcon = icon;
  CopyAnsiField(nid.szTip, sizeof nid.szTip, Utf8ToAnsi(data.tip));
  CopyAnsiField(nid.szInfo, sizeof nid.szInfo, Utf8ToAnsi(data.info));
  CopyAnsiField(nid.szInfoTitle, sizeof nid.szInfoTitle, Utf8ToAnsi(data.infoTitle));
  nid.dwInfoFlags = static_cast<DWORD>(data.infoFlags);
  return nid;
}

// A hidden top-level window: the shell's message goes to top-level windows
// only (a message-only window hears no broadcast).
class WinNotifyArea::ShellWatch final : public WindowBase<ShellWatch> {
 public:
  static constexpr char kWindowClass[] = "BrekmoorShellWatch";
  explicit ShellWatch(WinNotifyArea& area) : m_area(area) {
    CreateOwnWindow(WS_EX_TOOLWINDOW, WS_POPUP, 0, 0, 0, 0, nullptr);
  }

 private:
  friend WindowBase;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    static const UINT taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
    if (msg == taskbarCreated && taskbarCreated != 0) {
      m_area.AddAgain();
      return 0;
    }
    return DefaultHandling(msg, wParam, lParam);
  }
  WinNotifyArea& m_area;
};

WinNotifyArea::WinNotifyArea() = default;
WinNotifyArea::~WinNotifyArea() = default;

void WinNotifyArea::AddAgain() {
  for (const plat::NotifyIconData& data : m_shown) {
    NOTIFYICONDATAA nid = NotifyIconRecord(data, m_icon.Get());
    nid.uFlags &= ~static_cast<UINT>(NIF_INFO);  // a balloon shown once is not shown again
    if (!Shell_NotifyIconA(NIM_ADD, &nid))
      LogFailure("NotifyArea.TaskbarCreated", "the icon was not added again");
  }
}

bool WinNotifyArea::NotifyIcon(plat::NotifyIconOp op, const plat::NotifyIconData& data) {
  if (op != plat::NotifyIconOp::Delete && data.iconFile != m_iconFile) {
    m_iconFile = data.iconFile;
    // A missing file gives an icon entry without a picture.
    // So does anything but a plain file at the name (a folder, a reparse point).
    const bool plain = !data.iconFile.empty() && WinFileService().Exists(data.iconFile);
    m_icon.Reset(!plain ? nullptr
                        : static_cast<HICON>(LoadImageA(nullptr, data.iconFile.c_str(), IMAGE_ICON, 16, 16,
                                                        LR_LOADFROMFILE)));
  }
  NOTIFYICONDATAA nid = NotifyIconRecord(data, m_icon.Get());
  const DWORD message = op == plat::NotifyIconOp::Add      ? NIM_ADD
                        : op == plat::NotifyIconOp::Modify ? NIM_MODIFY
                                                           : NIM_DELETE;
  const bool ok = Shell_NotifyIconA(message, &nid) != FALSE;
  const auto same = std::find_if(m_shown.begin(), m_shown.end(), [&](const plat::NotifyIconData& shown) {
    return shown.window == data.window && shown.id == data.id;
  });
  if (op == plat::NotifyIconOp::Delete) {
    if (same != m_shown.end()) m_shown.erase(same);
    m_icon.Reset();
    m_iconFile.clear();
  } else if (same != m_shown.end()) {
    *same = data;  // as it was last set, also while the shell is away
  } else if (op == plat::NotifyIconOp::Add) {
    // Kept even when the shell is not there yet: it comes when the shell does.
    m_shown.push_back(data);
    if (!m_shellWatch) m_shellWatch = std::make_unique<ShellWatch>(*this);
  }
  return ok;
}

}  // namespace brek::win32
