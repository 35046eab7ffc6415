#pragma once
// The application object: what the portable code asks of the process it runs
// in. Each backend has one; unit tests use a fake.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace brek::plat {

enum class MsgIcon { Warning, Question, Information };
enum class MsgButtons { Ok, YesNo };
enum class MsgResult { Ok, Yes, No };

class App {
 public:
  virtual ~App() = default;

  // Major, minor and revision of the running program.
  virtual Version GetVersion() const = 0;
  // Folder of the running program, without a final separator (except at a root).
  virtual std::string ProgramFolder() const = 0;
  // File name of the running program without its extension.
  virtual std::string ExeName() const = 0;
  // The command line after the program's path, as the system gives it.
  virtual std::string CommandLine() const = 0;
  // The folder separator of the platform: '\\' on Windows, '/' on Linux.
  virtual char PathSeparator() const = 0;
  // The temporary folder as the system reports it, or nothing when it reports none.
  virtual std::optional<std::string> SystemTempPath() const = 0;

  // Raw bytes of the resource (type, id) carried by the program, or nothing.
  virtual std::optional<std::span<const std::byte>> FindResource(std::string_view type, int id) const = 0;

  // One line in the event log (Windows) or on standard error (Linux).
  virtual void LogEvent(std::string_view line) = 0;
  // Lets pending window messages run (used between download blocks).
  virtual void DoEvents() = 0;
  // Whether the system reports a network connection.
  virtual bool IsOnline() = 0;

  // A standard message box; blocks until the player answers.
  virtual MsgResult MessageBox(std::string_view text, MsgButtons buttons, MsgIcon icon,
                               std::string_view title) = 0;
  // Opens an address or starts a program with the shell's "open" verb.
  virtual void ShellOpen(std::string_view file, std::string_view parameters) = 0;

  // Ends the process at once, without further close handling. The real
  // backends do not return; a fake records the call and returns, so callers
  // return right after calling it.
  virtual void End() = 0;
};

}  // namespace brek::plat
