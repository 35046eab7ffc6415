#pragma once
// The port between the main window's tab strip (tabstrip/utab.h) and the
// native window a backend places it on (MainWindowPorts::tabStrips).
#include <memory>

#include "platform/types.h"

namespace brek {

class uTab;
namespace plat {
class PropertyBag;  // controls/property_bag.h
}  // namespace plat

// A tab strip placed on a window together with its native host.
class TabStripSite {
 public:
  virtual ~TabStripSite() = default;
  virtual uTab& Strip() = 0;
  virtual WindowHandle Handle() const = 0;
  // Client pixels of the parent.
  virtual void Move(const Rect& r) = 0;
  virtual Size SizePixels() const = 0;
};

class TabStripFactory {
 public:
  virtual ~TabStripFactory() = default;
  // A strip on the parent whose persisted properties are read from design.
  virtual std::unique_ptr<TabStripSite> CreateTabStrip(WindowHandle parent,
                                                       const plat::PropertyBag& design) = 0;
};

}  // namespace brek
