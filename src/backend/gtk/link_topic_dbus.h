#pragma once
// The link topic on Linux: a service on the session bus. While served, the
// program owns the name io.brekmoor.Client and answers the method
// io.brekmoor.LinkTopic.Execute(s address) -> (b accepted) at the object
// /io/brekmoor/Client. A second program that finds the name owned goes on
// without it.
#include "base/subscription.h"
#include "platform/link_topic.h"

namespace brek::gtk {

class GtkLinkTopics final : public plat::LinkTopics {
 public:
  static constexpr char kBusName[] = "io.brekmoor.Client";
  static constexpr char kObjectPath[] = "/io/brekmoor/Client";
  static constexpr char kInterface[] = "io.brekmoor.LinkTopic";

  Subscription ServeLinkTopic(std::string_view topic,
                              std::function<bool(std::string_view)> onExecute) override;
};

}  // namespace brek::gtk
