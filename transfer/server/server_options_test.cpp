/*
 * Checks the source settings by a full round trip through the settings store: defaults, save,
 * load, the log-on request built from the section, and deletion. Further tests search the files on
 * disk for the password's text and check how the user agent shortens the program version. The two
 * settings tests write to the same section.
 */
#include "transfer/server/server_options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/net/server_request.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"
#include "transfer/server/server_connection.h"
#include "transfer/server/server_requests.h"
#include "transfer/server/server_user_agent.h"

namespace {

using namespace tarvel::test;

constexpr char kSection[] = "Incoming3";

// The first load runs before anything is saved, so it relies on the section holding no values at
// that point.
TEST(ServerOptions, TheFiveKeysOfASourceSection) {
  ServerSourceSettings defaults;
  ServerOptions::Load(&defaults, kSection);
  EXPECT_STREQ("", defaults.address);
  EXPECT_EQ(99, defaults.port);
  EXPECT_FALSE(defaults.tls);

  ServerSourceSettings settings;
  strcpy(settings.address, "dictation.example");
  settings.port = 444;
  settings.tls = true;
  strcpy(settings.email, "typist@example.com");
  strcpy(settings.password, "Very-Secret-Word");
  ServerOptions::Save(settings, kSection);
  ServerSourceSettings loaded;
  ServerOptions::Load(&loaded, kSection);
  EXPECT_STREQ("dictation.example", loaded.address);
  EXPECT_EQ(444, loaded.port);
  EXPECT_TRUE(loaded.tls);
  EXPECT_STREQ("typist@example.com", loaded.email);
  EXPECT_STREQ("Very-Secret-Word", loaded.password);
  char address[SettingsRegistry::kValueSize];
  ServerOptions::GetAddress(kSection, address);
  EXPECT_STREQ("dictation.example", address);
  char flag[SettingsRegistry::kValueSize];
  (void)SettingsRegistry::GetUserString(kSection, ServerOptions::kTlsName, "", flag);
  // Reads the raw value, since Load alone would not show that the flag is stored as the text "1".
  EXPECT_STREQ("1", flag);

  // The log-on request straight from the section.
  ServerRequest request;
  ServerConnection connection;
  // A stale session is planted so that the HasSession check below proves the log-on request
  // emptied it.
  connection.session.AssignCString("old");
  server_requests::LogonFromSection(&request, &connection, kSection);
  EXPECT_STREQ("dictation.example", connection.host);
  EXPECT_EQ(444, connection.port);
  EXPECT_TRUE(connection.tls);
  EXPECT_FALSE(connection.HasSession());
  EXPECT_STREQ("/sdk-logon", request.path.c_str());
  EXPECT_STREQ("typist@example.com", request.Parameter("email"));
  EXPECT_STREQ("Very-Secret-Word", request.Parameter("password"));

  // An empty TLS flag is off.
  SettingsRegistry::SetUserString(kSection, ServerOptions::kTlsName, "");
  ServerOptions::Load(&loaded, kSection);
  EXPECT_FALSE(loaded.tls);

  ServerOptions::Delete(kSection);
  // The record still holds the values loaded earlier, so the defaults below also show that Load
  // resets its target.
  ServerOptions::Load(&loaded, kSection);
  EXPECT_STREQ("", loaded.address);
  EXPECT_EQ(99, loaded.port);
  EXPECT_STREQ("", loaded.email);
  EXPECT_STREQ("", loaded.password);
  for (const char* name :
       {ServerOptions::kAddressName, ServerOptions::kPortName, ServerOptions::kTlsName,
        ServerOptions::kEmailName, ServerOptions::kPasswordName}) {
    EXPECT_FALSE(SettingsRegistry::UserValueExists(kSection, name)) << name;
  }
  // The loop covers only the declared names, so this prefixed password entry is checked
  // separately.
  EXPECT_FALSE(SettingsRegistry::UserValueExists(kSection, "__VelmoraLoginPassword"));
}

TEST(ServerOptions, ThePasswordIsNeverStoredInTheClear) {
  ServerSourceSettings settings;
  strcpy(settings.password, "Very-Secret-Word");
  ServerOptions::Save(settings, kSection);
  // Nothing under the test's home holds the password's text: grep finds no file (status 1).
  std::string files;
  // Status 0 would mean a match and 2 a grep error, so a search that could not run fails the test
  // as well. The names of matching files are printed on failure.
  EXPECT_EQ(1, RunTool({"grep", "-rl", "Very-Secret-Word", TempHome()}, &files)) << files;
  ServerSourceSettings loaded;
  ServerOptions::Load(&loaded, kSection);
  EXPECT_STREQ("Very-Secret-Word", loaded.password);
}

TEST(ServerUserAgent, TheProductAndTheProgramsMajorAndMinor) {
  LLongString agent;
  SetServerProgramVersion("0.1");
  GetServerUserAgent(&agent);
  EXPECT_STREQ("Tarvel-Transcription/0.1", agent.c_str());
  // A third version part is dropped, and the two-digit parts show that the cut follows the dots,
  // not a fixed width.
  SetServerProgramVersion("12.34.5");
  GetServerUserAgent(&agent);
  EXPECT_STREQ("Tarvel-Transcription/12.34", agent.c_str());
}

}  // namespace
