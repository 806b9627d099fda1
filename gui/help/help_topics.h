#pragma once

#include <cstddef>

class LMacWindow;

// Help pages: the local help file of a topic, else its online page; opening one counts it.

// Bytes of a help page URL buffer.
inline constexpr size_t kHelpUrlSize = 8194;
// The online pages are "<help host>/help/en/tarvel/linux/<topic>.html" (the help host of
// core/components/maker_hosts.h).

// The local help file "<resources>/help/<topic>.html" as "file://<path>" when it exists, else the
// topic's online help page (from the installed builder, which adds the page's query; without one,
// the bare address). Empty for an empty topic. `url` holds kHelpUrlSize bytes.
void LocalHelpPageUrl(char* url, const char* topic);

// Builds the online help page of `topic` into `url` (kHelpUrlSize bytes), query included.
using OnlineHelpUrlBuilder = void (*)(char* url, const char* topic);
// Installed by the application at start-up, since the page's query is the application's; null
// restores the bare address. Main thread.
void SetOnlineHelpUrlBuilder(OnlineHelpUrlBuilder builder);

// Raises "Software"/"HelpOpens" by one and opens the topic's page (LocalHelpPageUrl) in the
// user's browser. `window` is the window asking (may be null). Main thread.
void OpenHelpTopic(LMacWindow* window, const char* topic);

// Makes OpenHelpTopic the windows' help service (the help command of every window). Once, at
// start-up; main thread.
void InstallHelpTopicOpener();
