#pragma once
// What a skinned window is made of: the forms and their extras, the skin's
// title frames and buttons, and the pictures they show. A backend makes
// these pieces once; they outlive every window made of them.
#include <memory>

#include "controls/bform.h"
#include "controls/ibutton.h"
#include "controls/ibutton_picture.h"
#include "platform/button_site.h"
#include "platform/form.h"
#include "platform/frame_site.h"
#include "platform/window_extras.h"

namespace brek {

struct Skin {
  plat::FormFactory& forms;
  plat::WindowExtras& extras;
  BFormFactory& titleFrames;
  iButtonFactory& buttons;
  PictureLoader& pictures;
};

// A skinned button on parent showing the "BITMAP" strip, without caption,
// at px (client pixels).
std::unique_ptr<iButton> MakeSkinnedButton(const Skin& skin, WindowHandle parent, int bitmap, Rect px);

}  // namespace brek
