/*
 * Write logs a text and marks it for its thread; WriteUnlessLogged skips that text once.
 */
#include "transfer/intake/intake_failure_log.h"

#include <string>

#include "core/log/log.h"

namespace {

thread_local std::string t_marked;

}  // namespace

void IntakeFailureLog::Write(const char* message) {
  Log::Printf("%s", message);
  t_marked = message;
}

void IntakeFailureLog::WriteUnlessLogged(const char* message) {
  const bool logged = t_marked == message;
  // Cleared after the comparison, so a later repeat is logged again.
  t_marked.clear();
  if (!logged)
    Log::Printf("%s", message);
}
