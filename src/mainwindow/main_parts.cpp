/*
 * Bundles the ports for building windows; the service pointers used must be set, because they are
 * dereferenced here, and the initialisers follow WindowParts' member order.
 */
#include "mainwindow/main_parts.h"

namespace brek {

WindowParts WindowPartsOf(const plat::Services& services, plat::WindowExtras& extras, PictureLoader& pictures,
                          plat::Screen& screen, plat::WindowFrameFactory& windowFrames,
                          TabStripFactory& tabStrips) {
  return {*services.app,     *services.forms, extras, *services.browsers, *services.frames,
          *services.buttons, pictures,        screen, windowFrames,       tabStrips};
}

}  // namespace brek
