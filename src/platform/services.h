#pragma once
// What a backend hands every program's portable code: its application,
// forms, network, files, signature check and clock. Every one is there for
// the program's whole run; the windows' own pieces come in bundles of
// their own (controls/skin.h, mainwindow/main_parts.h).
#include "platform/clock.h"

namespace brek::plat {

class App;
class FormFactory;
class HttpClient;
class FileService;
class SignatureVerifier;

struct Services {
  App& app;
  FormFactory& forms;
  HttpClient& http;
  FileService& files;
  SignatureVerifier& signatures;
  Clock& clock;  // SteadyClock() but where a test steps time by hand
};

}  // namespace brek::plat
