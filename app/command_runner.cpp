/*
 * Catches what a command throws, shows it as an error message, and then calls fAfter when one is
 * set.
 */
#include "app/command_runner.h"

#include <exception>

namespace zz {

void TCommandRunner::Run(const std::function<void()>& Handler) const {
  try {
    Handler();
  } catch (const std::exception& e) {
    fShowError(QString::fromUtf8(e.what()));
  } catch (...) {
    fShowError(QStringLiteral("Unexpected error"));
  }
  if (fAfter) fAfter();
}

}  // namespace zz
