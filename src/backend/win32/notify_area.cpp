#include "backend/win32/notify_area.h"

#include <cstring>

#include "backend/win32/text.h"
#include "backend/win32/win_file_service.h"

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
  if (op == plat::NotifyIconOp::Delete) {
    m_icon.Reset();
    m_iconFile.clear();
  }
  return ok;
}

}  // namespace brek::win32
