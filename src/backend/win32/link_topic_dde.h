#pragma once
// The link topic on Windows: a DDEML server whose service is the program's
// executable name without extension. Other programs connect on the topic
// and send execute commands (text in the ANSI code page); a command the
// program does not take is answered "not processed".
#include "backend/win32/win.h"

#include "base/subscription.h"
#include "platform/app.h"
#include "platform/link_topic.h"

namespace brek::win32 {

class WinLinkTopics final : public plat::LinkTopics {
 public:
  explicit WinLinkTopics(plat::App& app) : m_app(app) {}
  Subscription ServeLinkTopic(std::string_view topic,
                              std::function<bool(std::string_view)> onExecute) override;

 private:
  plat::App& m_app;
};

}  // namespace brek::win32
