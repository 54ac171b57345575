// TCommandRunner: how the window runs a command. An exception of the command
// is shown to the user (in a message box by default) and never ends the
// program; fAfter runs after every command, failed or not.
#pragma once

#include <QString>

#include <functional>

namespace zz {

class TCommandRunner {
 public:
  // ShowError is the window's error sink; tests replace it after this is made.
  explicit TCommandRunner(const std::function<void(const QString&)>& ShowError) : fShowError(ShowError) {}

  void Run(const std::function<void()>& Handler) const;
  void ShowError(const QString& Message) const { fShowError(Message); }

  std::function<void()> fAfter;

 private:
  const std::function<void(const QString&)>& fShowError;
};

}  // namespace zz
