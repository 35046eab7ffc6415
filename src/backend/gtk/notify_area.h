#pragma once
// The notification area on Linux. The icon is a StatusNotifierItem on the
// session bus, registered with the StatusNotifierWatcher while one runs;
// while none runs (or without a session bus) it sits in the XEmbed tray
// instead. Activate and a left-button release report a left-button release
// to the window's hooks, ContextMenu and a right-button release a
// right-button release with the point.
#include <memory>
#include <string>

#include "backend/gtk/message_hooks.h"
#include "platform/tray.h"

namespace brek::gtk {

class GtkNotifyArea final : public plat::NotifyArea {
 public:
  explicit GtkNotifyArea(GtkMessageHooks& hooks);
  ~GtkNotifyArea() override;
  GtkNotifyArea(const GtkNotifyArea&) = delete;
  GtkNotifyArea& operator=(const GtkNotifyArea&) = delete;

  bool NotifyIcon(plat::NotifyIconOp op, const plat::NotifyIconData& data) override;

  // For tests: the item's bus name ("" when it is not on the bus), whether
  // the watcher took it, and whether the XEmbed icon stands in.
  std::string BusName() const;
  bool Registered() const;
  bool InXEmbedTray() const;

  static constexpr char kItemPath[] = "/StatusNotifierItem";

 private:
  class Item;
  GtkMessageHooks& m_hooks;
  std::unique_ptr<Item> m_item;
};

}  // namespace brek::gtk
