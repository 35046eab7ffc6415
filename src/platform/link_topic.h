#pragma once
// A link topic: other programs open a conversation with this program on a
// named topic and send it execute commands (text).
#include <functional>
#include <memory>
#include <string_view>

#include "base/subscription.h"

namespace brek::plat {

class LinkTopics {
 public:
  virtual ~LinkTopics() = default;
  // Serves the topic under the program's name until the returned object is
  // released. onExecute returns whether the command was accepted. Null (the
  // reason logged) when the topic cannot be served.
  virtual Subscription ServeLinkTopic(std::string_view topic,
                                      std::function<bool(std::string_view command)> onExecute) = 0;
};

}  // namespace brek::plat
