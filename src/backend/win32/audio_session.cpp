/*
 * Mutes and unmutes the process's default audio session through Core Audio, and counts requests
 * for silence so that the session changes only with the first and the last of them. COM must be
 * initialised on the calling thread.
 */
#include "backend/win32/audio_session.h"

#include <audiopolicy.h>
#include <mmdeviceapi.h>

#include "backend/win32/handles.h"

namespace brek::win32 {
namespace {

// A call that succeeded without giving the interface counts as failed.
template <typename T>
HRESULT Got(HRESULT hr, const ComPtr<T>& out) {
  return FAILED(hr) ? hr : (out ? S_OK : E_POINTER);
}

// Nothing is cached: each call walks from the enumerator to the device to the session, so it acts
// on whichever output device is the default at that moment.
HRESULT SessionVolume(ComPtr<ISimpleAudioVolume>& volume) {
  ComPtr<IMMDeviceEnumerator> devices;
  HRESULT hr = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_INPROC_SERVER,
                                __uuidof(IMMDeviceEnumerator), devices.PutVoid());
  if (FAILED(hr = Got(hr, devices))) return hr;
  ComPtr<IMMDevice> output;
  hr = devices->GetDefaultAudioEndpoint(eRender, eConsole, output.Put());
  if (FAILED(hr = Got(hr, output))) return hr;
  ComPtr<IAudioSessionManager> sessions;
  hr = output->Activate(__uuidof(IAudioSessionManager), CLSCTX_INPROC_SERVER, nullptr, sessions.PutVoid());
  if (FAILED(hr = Got(hr, sessions))) return hr;
  // The process's default session (no session identifier, not cross-process).
  hr = sessions->GetSimpleAudioVolume(nullptr, FALSE, volume.Put());
  return Got(hr, volume);
}

thread_local int t_count = 0;
thread_local HRESULT t_last = S_OK;

}  // namespace

HRESULT SetProcessAudioMuted(bool muted) {
  ComPtr<ISimpleAudioVolume> volume;
  const HRESULT hr = SessionVolume(volume);
  if (FAILED(hr)) return hr;
  return volume.Get()->SetMute(muted ? TRUE : FALSE, nullptr);
}

HRESULT GetProcessAudioMuted(bool& muted) {
  ComPtr<ISimpleAudioVolume> volume;
  HRESULT hr = SessionVolume(volume);
  if (FAILED(hr)) return hr;
  BOOL value = FALSE;
  hr = volume.Get()->GetMute(&value);
  muted = value != FALSE;
  return hr;
}

void SilenceRequests::Ask(bool& asking, bool silence) {
  // The caller's flag makes repeated requests harmless: each asker counts at most once.
  if (asking == silence) return;
  asking = silence;
  const int before = t_count;
  t_count += silence ? 1 : -1;
  // Only a step from or to zero reaches Core Audio: 0 to 1 mutes, 1 to 2 does nothing, 1 to 0
  // unmutes. t_last keeps its value in between.
  if ((before == 0) != (t_count == 0)) t_last = SetProcessAudioMuted(t_count > 0);
}

int SilenceRequests::Count() {
  return t_count;
}

HRESULT SilenceRequests::LastResult() {
  return t_last;
}

}  // namespace brek::win32
