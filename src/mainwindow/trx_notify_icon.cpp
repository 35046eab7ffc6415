/*
 * Each operation edits one shared record, then hands the whole of it to the notification area as
 * an Add, Modify or Delete. AddNotifyIcon comes first: the bubble calls reuse the window and id
 * stored in the record, and only an Add arms the later removal.
 */
#include "mainwindow/trx_notify_icon.h"

namespace brek {

TrxNotifyIcon::~TrxNotifyIcon() {
  DeleteNotifyIcon();
}

// Leaves the balloon fields alone, so a Modify after ShowBubble carries the last title and text
// again until HideBubble clears them.
void TrxNotifyIcon::Fill(WindowHandle hWnd, const std::string& hIcon, std::string_view strTip) {
  m_nid.window = hWnd;
  m_nid.id = kIconId;
  m_nid.flags = kFlags;
  m_nid.callbackMessage = kCallbackMessage;
  m_nid.iconFile = hIcon;
  m_nid.tip = std::string(strTip);
}

void TrxNotifyIcon::AddNotifyIcon(WindowHandle hWnd, const std::string& hIcon, std::string_view strTip) {
  Fill(hWnd, hIcon, strTip);
  m_added = true;  // the system's answer is not examined
  m_area.NotifyIcon(plat::NotifyIconOp::Add, m_nid);
}

void TrxNotifyIcon::ModifyNotifyIcon(WindowHandle hWnd, const std::string& hIcon, std::string_view strTip) {
  Fill(hWnd, hIcon, strTip);
  m_area.NotifyIcon(plat::NotifyIconOp::Modify, m_nid);
}

void TrxNotifyIcon::ShowBubble(std::string_view strTitle, std::string_view strInfo, eInfoFlags flags) {
  m_nid.infoTitle = std::string(strTitle);
  m_nid.info = std::string(strInfo);
  m_nid.infoFlags = static_cast<int>(flags);
  m_area.NotifyIcon(plat::NotifyIconOp::Modify, m_nid);
}

void TrxNotifyIcon::HideBubble() {
  m_nid.infoTitle.clear();
  m_nid.info.clear();
  m_area.NotifyIcon(plat::NotifyIconOp::Modify, m_nid);
}

void TrxNotifyIcon::DeleteNotifyIcon() {
  // Before any Add there is no icon to remove.
  if (!m_added) return;
  // Once this is cleared, the destructor sends no second Delete after an explicit one; another Add
  // sets it again.
  m_added = false;
  m_area.NotifyIcon(plat::NotifyIconOp::Delete, m_nid);
}

}  // namespace brek
