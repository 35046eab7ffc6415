#pragma once
// The notification area on Windows: Shell_NotifyIconA with the ANSI icon
// record of 488 bytes (the one with the balloon fields). The icon's mouse
// messages reach the record's window as its callback message.
#include "backend/win32/win.h"

#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/win32/handles.h"
#include "platform/tray.h"

namespace brek::win32 {

// The record's size that carries the balloon fields.
constexpr DWORD kNotifyIconRecordSize = 488;

// The system's record for the program's one: texts in the ANSI code page,
// each cut at its field's size without splitting a character.
NOTIFYICONDATAA NotifyIconRecord(const plat::NotifyIconData& data, HICON icon);

// Copies the ANSI text into the field of `size` bytes, zero-terminated,
// cutting before a double-byte character that would not fit.
void CopyAnsiField(char* field, std::size_t size, const std::string& ansi);

// Keeps what it shows: when the shell starts again (Explorer restarted, or
// started after the program), it sends every top-level window the
// registered message "TaskbarCreated", and the icons asked for are added
// again, as they were last set (without their balloon).
class WinNotifyArea final : public plat::NotifyArea {
 public:
  WinNotifyArea();
  ~WinNotifyArea() override;
  WinNotifyArea(const WinNotifyArea&) = delete;
  WinNotifyArea& operator=(const WinNotifyArea&) = delete;

  bool NotifyIcon(plat::NotifyIconOp op, const plat::NotifyIconData& data) override;

 private:
  class ShellWatch;
  void AddAgain();

  UniqueIcon m_icon;  // the picture of the icon on show
  std::string m_iconFile;
  std::vector<plat::NotifyIconData> m_shown;  // added (even if the shell was not there) and not deleted
  std::unique_ptr<ShellWatch> m_shellWatch;   // made with the first icon
};

}  // namespace brek::win32
