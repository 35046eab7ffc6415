#include "backend/gtk/webkit_spaces.h"

#include <algorithm>

namespace brek::gtk {
namespace {

// The spaces of their own that exist now (all on the user-interface thread).
std::vector<WebKitSpace*>& Spaces() {
  static std::vector<WebKitSpace*> spaces;
  return spaces;
}

}  // namespace

WebKitSpace::WebKitSpace() : m_context(webkit_web_context_new_ephemeral()) {
  Spaces().push_back(this);
}

WebKitSpace::~WebKitSpace() {
  auto& spaces = Spaces();
  spaces.erase(std::remove(spaces.begin(), spaces.end(), this), spaces.end());
}

std::vector<WebKitWebContext*> WebKitSpace::LiveContexts() {
  std::vector<WebKitWebContext*> contexts{webkit_web_context_get_default()};
  for (const WebKitSpace* space : Spaces()) contexts.push_back(space->Context());
  return contexts;
}

WebKitWebContext* WebKitSpace::ContextOf(const plat::BrowserSpace* space) {
  const auto* own = dynamic_cast<const WebKitSpace*>(space);
  return own && own->Context() ? own->Context() : webkit_web_context_get_default();
}

}  // namespace brek::gtk
