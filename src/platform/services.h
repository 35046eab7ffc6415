#pragma once
// What a backend hands the portable code: one pointer per platform service.
// The client's start-up fills every field but `clock`. The updater shows no
// web page and leaves `browsers` empty as well; nothing it runs asks for one.
// A unit test fills the fields it uses.
#include "platform/button_site.h"
#include "platform/frame_site.h"

namespace brek::plat {

class App;
class FormFactory;
class BrowserFactory;
class HttpClient;
class FileService;
class SignatureVerifier;
class Clock;

struct Services {
  App* app = nullptr;
  FormFactory* forms = nullptr;
  BrowserFactory* browsers = nullptr;  // empty in the updater
  HttpClient* http = nullptr;
  FileService* files = nullptr;
  SignatureVerifier* signatures = nullptr;
  brek::iButtonFactory* buttons = nullptr;  // skinned buttons (platform/button_site.h)
  brek::BFormFactory* frames = nullptr;     // skinned title frames (platform/frame_site.h)
  Clock* clock = nullptr;                   // nothing: the standard steady clock
};

// The services of a backend whose application object is also its form
// factory and whose control factory makes both kinds of skinned control.
template <class AppAndForms, class Controls>
Services ServicesOf(AppAndForms& app, BrowserFactory& browsers, HttpClient& http, FileService& files,
                    SignatureVerifier& signatures, Controls& controls) {
  return {&app, &app, &browsers, &http, &files, &signatures, &controls, &controls};
}

}  // namespace brek::plat
