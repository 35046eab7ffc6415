/*
 * Holds the setters of a tab and its cleanup. Each setter stores its value before it calls the
 * strip, so a repaint reads the new state; without an owner the value is only stored.
 */
#include "tabstrip/tab_item.h"

#include "base/go_on.h"
#include "tabstrip/itab.h"

namespace brek {

CTabItem::~CTabItem() {
  // Destructors must not throw; an unload that fails leaves the page as it is.
  GoOn("CTabItem.Unload", [&] {
    if (m_form) m_form->Unload();
  });
}

void CTabItem::SetCaption(const std::string& caption) {
  m_caption = caption;
  if (m_owner) m_owner->Redraw(true);
}

void CTabItem::SetForm(std::shared_ptr<ITabForm> form) {
  m_form = std::move(form);
  if (!m_form) return;
  // shared_from_this needs an item already owned by a shared_ptr, otherwise it throws
  // std::bad_weak_ptr.
  if (m_owner) m_form->Initialize(*m_owner, shared_from_this());
  if (m_owner) m_owner->ChangeForm(*this, *m_form);
}

void CTabItem::SetHideButton(bool hide) {
  m_hideButton = hide;
  if (m_owner) m_owner->Redraw(true);
}

void CTabItem::SetLoading(bool loading) {
  if (m_loading == loading) return;
  m_loading = loading;
  if (m_owner) m_owner->Redraw(true);
}

void CTabItem::SetLockSize(bool lock) {
  m_lockSize = lock;
  if (m_owner) m_owner->Redraw(true);
}

}  // namespace brek
