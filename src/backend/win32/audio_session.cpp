#include "backend/win32/audio_session.h"

#include <audiopolicy.h>
#include <mmdeviceapi.h>

#include "backend/win32/handles.h"

namespace brek::win32 {
namespace {

HRESULT SessionVolume(ComPtr<ISimpleAudioVolume>& volume) {
  IMMDeviceEnumerator* enumerator = nullptr;
  HRESULT hr = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_INPROC_SERVER,
                                __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(&enumerator));
  if (FAILED(hr) || !enumerator) return FAILED(hr) ? hr : E_POINTER;
  ComPtr<IMMDeviceEnumerator> devices(enumerator);
  IMMDevice* device = nullptr;
  hr = devices.Get()->GetDefaultAudioEndpoint(eRender, eConsole, &device);
  if (FAILED(hr) || !device) return FAILED(hr) ? hr : E_POINTER;
  ComPtr<IMMDevice> output(device);
  IAudioSessionManager* manager = nullptr;
  hr = output.Get()->Activate(__uuidof(IAudioSessionManager), CLSCTX_INPROC_SERVER, nullptr,
                              reinterpret_cast<void**>(&manager));
  if (FAILED(hr) || !manager) return FAILED(hr) ? hr : E_POINTER;
  ComPtr<IAudioSessionManager> sessions(manager);
  ISimpleAudioVolume* raw = nullptr;
  // The process's default session (no session identifier, not cross-process).
  hr = sessions.Get()->GetSimpleAudioVolume(nullptr, FALSE, &raw);
  if (FAILED(hr) || !raw) return FAILED(hr) ? hr : E_POINTER;
  volume = ComPtr<ISimpleAudioVolume>(raw);
  return S_OK;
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
  if (asking == silence) return;
  asking = silence;
  const int before = t_count;
  t_count += silence ? 1 : -1;
  if ((before == 0) != (t_count == 0)) t_last = SetProcessAudioMuted(t_count > 0);
}

int SilenceRequests::Count() {
  return t_count;
}

HRESULT SilenceRequests::LastResult() {
  return t_last;
}

}  // namespace brek::win32
