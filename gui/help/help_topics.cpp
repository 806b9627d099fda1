/*
 * Resolves a help topic to an address, counts the opening and hands the address on. OpenHelpTopic
 * gets the address from LocalHelpPageUrl, which tries the installed file first, then the
 * application's builder, then the built-in online format. The window help service leads to the
 * same function, so a help command is counted like a direct call.
 */
#include "gui/help/help_topics.h"

#include <climits>
#include <cstdio>

#include "core/components/maker_hosts.h"
#include "core/files/file_system.h"
#include "core/files/path.h"
#include "core/settings/settings_registry.h"
#include "gui/binding/view_binding.h"
#include "gui/messages/message_box.h"
#include "gui/window/toolkit_services.h"
#include "platform/appkit/main_thread.h"
#include "platform/system/bundle.h"

namespace {

constexpr char kHelpFolder[] = "help";
constexpr char kOnlineHelpFormat[] = "%s/help/en/%s/linux%s/%s.html";
constexpr char kHelpProductFolder[] = "tarvel";

class LHelpTopicOpener : public LWindowHelpService {
 public:
  // The leading :: is required: inside the class the plain name finds this method, which takes its
  // arguments in the other order.
  void OpenHelpTopic(const char* topic, appkit::View* view) override {
    ::OpenHelpTopic(WindowOfView(view), topic);
  }
};

OnlineHelpUrlBuilder g_onlineBuilder = nullptr;

}  // namespace

void SetOnlineHelpUrlBuilder(OnlineHelpUrlBuilder builder) {
  g_onlineBuilder = builder;
}

void LocalHelpPageUrl(char* url, const char* topic) {
  // Emptied first, so the early return for a null or empty topic leaves a valid empty string that
  // OpenHelpTopic can test.
  url[0] = '\0';
  if (!topic || !*topic)
    return;
  char resources[kPathSize] = {}, folder[kPathSize] = {}, page[kPathSize] = {};
  // Each step needs the path made by the one before; a failure at any step ends the chain and
  // sends the topic online.
  if (sys::GetResourcesPath(resources, sizeof resources) &&
      PathJoin(folder, resources, kHelpFolder, "") && PathJoin(page, folder, topic, ".html") &&
      FileExists(page)) {
    std::snprintf(url, kHelpUrlSize, "file://%s", page);
    return;
  }
  if (g_onlineBuilder) {
    g_onlineBuilder(url, topic);
    return;
  }
  std::snprintf(url, kHelpUrlSize, kOnlineHelpFormat, GetMakerHosts().help, kHelpProductFolder, "",
                topic);
}

void OpenHelpTopic(LMacWindow* /*window*/, const char* topic) {
  APPKIT_CHECK_MAIN_THREAD();
  const int opens = SettingsRegistry::GetUserInt("Software", "HelpOpens", 0);
  // The count stays at INT_MAX once it gets there, since adding one would overflow a signed int.
  SettingsRegistry::SetUserInt("Software", "HelpOpens", opens < INT_MAX ? opens + 1 : opens);
  char url[kHelpUrlSize];
  LocalHelpPageUrl(url, topic);
  if (url[0])
    OpenOrTellWhereItIs(url, "the manual");
}

void InstallHelpTopicOpener() {
  // Static because the service keeps being used through this pointer after the function has
  // returned.
  static LHelpTopicOpener opener;
  LWindowHelpService::Install(&opener);
}
