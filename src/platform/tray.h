#pragma once
// The system's notification area: one icon per (window, identifier), whose
// mouse messages reach that window's message hooks as its callback message.
#include <cstdint>
#include <string>

#include "platform/types.h"

namespace brek::plat {

// Mouse messages an icon reports in its callback message (the system's numbers).
constexpr int kIconMouseMove = 512;
constexpr int kIconLeftButtonDown = 513;
constexpr int kIconLeftButtonUp = 514;
constexpr int kIconRightButtonDown = 516;
constexpr int kIconRightButtonUp = 517;

// The icon record as the program keeps it between calls. Texts are UTF-8;
// the backend hands them on in the system's form and cuts each at its
// field's size (terminator included).
struct NotifyIconData {
  static constexpr int kTipField = 128;
  static constexpr int kInfoField = 256;
  static constexpr int kInfoTitleField = 64;

  WindowHandle window = 0;  // receives the icon's callback message
  int id = 0;
  unsigned flags = 0;
  int callbackMessage = 0;
  // The picture: the icon file read at the small icon size; empty for none.
  std::string iconFile;
  std::string tip;
  std::string info;
  std::string infoTitle;
  int infoFlags = 0;
};

enum class NotifyIconOp { Add, Modify, Delete };

class NotifyArea {
 public:
  virtual ~NotifyArea() = default;
  // The system's answer. Without a notification area an Add fails (logged
  // by the backend) and the program goes on without an icon.
  virtual bool NotifyIcon(NotifyIconOp op, const NotifyIconData& data) = 0;
};

}  // namespace brek::plat
