/*
 * Stands in for the application object, its windows and the window factory without touching the
 * desktop. A test sets public fields to choose the answers, runs the code under test, then reads
 * back what was recorded. Forms write their steps into the one journal held by the factory that
 * made them, so the steps of several windows appear there in call order. Destroying a form writes
 * to that journal too, so the factory must outlive its forms and stay at the same address.
 */
#pragma once
// A scripted application object and form factory for unit tests.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/app.h"
#include "platform/form.h"

namespace brek::test {

struct MessageBoxCall {
  std::string text;
  plat::MsgButtons buttons;
  plat::MsgIcon icon;
  std::string title;
};

class FakeApp : public plat::App {
 public:
  Version version{1, 0, 0};
  std::string folder = "/opt/brekmoor";
  std::string exeName = "brekmoor";
  std::string commandLine;
  char separator = '/';
  std::optional<std::string> tempPath = std::string("/tmp/");
  std::map<std::pair<std::string, int>, std::vector<std::byte>> resources;
  bool online = true;
  std::vector<plat::MsgResult> answers;  // consumed in order; Ok/No when empty

  std::vector<std::string> log;
  std::vector<MessageBoxCall> messageBoxes;
  std::vector<std::pair<std::string, std::string>> shellOpens;
  int ends = 0;
  int doEvents = 0;
  // Plays what the pending window messages do when the pump runs them.
  std::function<void()> duringDoEvents;

  // Adding the same type and id again replaces the old bytes, and spans handed out earlier for
  // that resource must no longer be used.
  void AddResource(std::string type, int id, std::string_view bytes) {
    auto& r = resources[{std::move(type), id}];
    r.clear();
    for (char c : bytes) r.push_back(static_cast<std::byte>(c));
  }

  Version GetVersion() const override { return version; }
  std::string ProgramFolder() const override { return folder; }
  std::string ExeName() const override { return exeName; }
  std::string CommandLine() const override { return commandLine; }
  char PathSeparator() const override { return separator; }
  std::optional<std::string> SystemTempPath() const override { return tempPath; }
  // The span points into the stored vector, not a copy. A resource added with no bytes comes back
  // as an empty span, while an unknown key gives nullopt.
  std::optional<std::span<const std::byte>> FindResource(std::string_view type, int id) const override {
    auto it = resources.find({std::string(type), id});
    if (it == resources.end()) return std::nullopt;
    return std::span<const std::byte>(it->second);
  }
  void LogEvent(std::string_view line) override { log.emplace_back(line); }
  // The count goes up before the callback runs, so duringDoEvents sees 1 during the first call and
  // can act on a chosen turn.
  void DoEvents() override {
    ++doEvents;
    if (duringDoEvents) duringDoEvents();
  }
  bool IsOnline() override { return online; }
  // Every box takes the next scripted answer, whatever its buttons, so an Ok box shown first uses
  // up an answer meant for a later question.
  plat::MsgResult MessageBox(std::string_view text, plat::MsgButtons buttons, plat::MsgIcon icon,
                             std::string_view title) override {
    messageBoxes.push_back({std::string(text), buttons, icon, std::string(title)});
    if (!answers.empty()) {
      auto a = answers.front();
      answers.erase(answers.begin());
      return a;
    }
    return buttons == plat::MsgButtons::Ok ? plat::MsgResult::Ok : plat::MsgResult::No;
  }
  void ShellOpen(std::string_view file, std::string_view parameters) override {
    shellOpens.emplace_back(file, parameters);
  }
  // Only counts and returns, so the caller's code after End still runs.
  void End() override { ++ends; }
};

// Caption changes and moves only update fields; they leave no journal entry.
class FakeForm : public plat::Form {
 public:
  explicit FakeForm(plat::FormOptions o, std::vector<std::string>* journal) : options(o), m_journal(journal) {
    Note("create");
  }
  ~FakeForm() override { Note("destroy"); }

  plat::FormOptions options;
  bool visible = false;
  bool centred = false;
  std::string caption;
  int layeredPng = 0;
  Rect bounds{};

  // The object's own address serves as a distinct, non-null handle; no real window is behind it.
  WindowHandle Handle() const override { return reinterpret_cast<WindowHandle>(this); }
  void Show() override {
    visible = true;
    Note("show");
  }
  void Hide() override {
    visible = false;
    Note("hide");
  }
  bool IsVisible() const override { return visible; }
  void SetCaption(std::string_view text) override { caption = text; }
  Rect Bounds() const override { return bounds; }
  // The size is read before bounds is overwritten: 10, 20, 110, 70 moved to 0, 5 becomes 0, 5,
  // 100, 55.
  void Move(Point p) override { bounds = {p.x, p.y, p.x + bounds.Width(), p.y + bounds.Height()}; }
  void CenterOnScreen() override {
    centred = true;
    Note("centre");
  }
  void ShowLayeredPng(int id) override {
    layeredPng = id;
    Note("layered " + std::to_string(id));
  }
  void ReleaseLayeredPng() override {
    layeredPng = 0;
    Note("release layered");
  }
  // The splash uses none of these.
  void SetOwner(WindowHandle) override {}
  void SetBackColor(Color) override {}
  void SetColorKey(Color) override {}
  void RemoveCaptionAndFrame() override {}
  void SetIconFromFile(const std::string&, int, bool) override {}
  void Minimize() override {}
  void Restore() override {}
  void BeginDragMove() override {}
  void SetMoveFollower(WindowHandle) override {}
  std::unique_ptr<plat::ChildWindow> AddPanel(const Rect&, Color, plat::ChildEvents) override {
    return nullptr;
  }
  std::unique_ptr<plat::ChildWindow> AddPicture(const Rect&, int, Color, plat::ChildEvents) override {
    return nullptr;
  }

 private:
  void Note(const std::string& what) {
    if (m_journal) m_journal->push_back(what);
  }
  // Not owned; null turns the journal off.
  std::vector<std::string>* m_journal;
};

class FakeFormFactory : public plat::FormFactory {
 public:
  std::vector<std::string> journal;
  // Entries stay after their form is destroyed, so check the form is alive before following one.
  std::vector<FakeForm*> created;  // not owned
  std::unique_ptr<plat::Form> CreateForm(const plat::FormOptions& options, plat::FormEvents*) override {
    auto form = std::make_unique<FakeForm>(options, &journal);
    created.push_back(form.get());
    return form;
  }
};

}  // namespace brek::test
