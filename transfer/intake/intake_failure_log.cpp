#include "transfer/intake/intake_failure_log.h"

#include "core/log/log.h"

namespace {

thread_local std::string t_marked;

}  // namespace

void IntakeFailureLog::Write(const char* message, const std::string& reply) {
  if (reply.empty())
    Log::Printf("%s", message);
  else
    Log::Printf("%s The server answered \"%s\".", message, reply.c_str());
  MarkLogged(message);
}

void IntakeFailureLog::MarkLogged(const char* message) {
  t_marked = message;
}

void IntakeFailureLog::WriteUnlessLogged(const char* message) {
  const bool logged = t_marked == message;
  t_marked.clear();
  if (!logged)
    Log::Printf("%s", message);
}
