/*
 * Creates a button through the skin's factory, then gives it its picture, empty caption and place.
 */
#include "controls/skin.h"

#include "base/required.h"
#include "controls/twips.h"

namespace brek {

std::unique_ptr<iButton> MakeSkinnedButton(const Skin& skin, WindowHandle parent, int bitmap, Rect px) {
  std::unique_ptr<iButton> b = Required(skin.buttons.CreateiButton(parent), "skinned button");
  b->BackPicture(skin.pictures.LoadPicture("BITMAP", bitmap));
  b->Caption("");
  // Move takes twips, so 10 pixels are passed as 150.
  b->Move(px.left * twips::kPerPixel, px.top * twips::kPerPixel, px.Width() * twips::kPerPixel,
          px.Height() * twips::kPerPixel);
  return b;
}

}  // namespace brek
