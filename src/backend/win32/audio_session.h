#pragma once
// The process's sound on Windows. The WebBrowser control plays a page's
// sound in this process's audio session on the default output device; the
// session's mute (Core Audio's ISimpleAudioVolume) silences it without
// touching the volume the player set.
#include "backend/win32/win.h"

namespace brek::win32 {

// Mutes or unmutes this process's session on the default output device.
// The failure of Core Audio when there is none (or no audio service).
HRESULT SetProcessAudioMuted(bool muted);
// The session's mute as Core Audio reports it.
HRESULT GetProcessAudioMuted(bool& muted);

// Browsers asking for silence: the session is muted while at least one
// does, and unmuted when the last one lets go. One per thread.
class SilenceRequests {
 public:
  static void Ask(bool& asking, bool silence);
  static int Count();
  static HRESULT LastResult();  // of the last call to Core Audio
};

}  // namespace brek::win32
