#pragma once
// TrxNotifyIcon: the main window's icon in the notification area. It keeps
// one icon record between calls; releasing the object removes the icon.
#include <string>
#include <string_view>

#include "platform/tray.h"

namespace brek {

// Balloon icon kinds of ShowBubble (the system's numbers).
enum class eInfoFlags : int { None = 0, Info = 1, Warning = 2, Error = 3 };

class TrxNotifyIcon {
 public:
  static constexpr int kIconId = 1000;
  static constexpr int kCallbackMessage = 6242;
  // Message, icon, tip and balloon information.
  static constexpr unsigned kFlags = 23;

  explicit TrxNotifyIcon(plat::NotifyArea& area) : m_area(area) {}
  ~TrxNotifyIcon();
  TrxNotifyIcon(const TrxNotifyIcon&) = delete;
  TrxNotifyIcon& operator=(const TrxNotifyIcon&) = delete;

  // hIcon: the icon file whose small picture the icon shows ("" for none).
  void AddNotifyIcon(WindowHandle hWnd, const std::string& hIcon, std::string_view strTip);
  void ModifyNotifyIcon(WindowHandle hWnd, const std::string& hIcon, std::string_view strTip);
  void ShowBubble(std::string_view strTitle, std::string_view strInfo, eInfoFlags flags);
  void HideBubble();
  void DeleteNotifyIcon();

  const plat::NotifyIconData& Record() const { return m_nid; }

 private:
  void Fill(WindowHandle hWnd, const std::string& hIcon, std::string_view strTip);

  plat::NotifyArea& m_area;
  plat::NotifyIconData m_nid;
  bool m_added = false;
};

}  // namespace brek
