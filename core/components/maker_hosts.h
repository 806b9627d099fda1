#pragma once

#include <cstddef>

class ScopedRestore;

// The one table of the maker's servers that every network service of the program reads its host
// from. Each entry is "[scheme://]host[:port]"; without a scheme, plain HTTP. Code that is run once
// installed (components, the maker's other programs, installers) comes over HTTPS. Any thread.
struct MakerHosts {
  const char* web;          // the main web site
  const char* secureWeb;    // the main web site over HTTPS (pages with personal data)
  const char* secondWeb;    // the second web site (pages named with a leading '+')
  const char* help;         // online help pages
  const char* download;     // component and program archives
  const char* version;      // published version files
  const char* referral;     // the referral service asked at installation
  const char* report;       // reports sent by the program
  const char* crashUpload;  // crash-report uploads (plain HTTP, port 120)
  const char* components;   // published notification files
  const char* socialOne;    // the maker's page on the first social network ("/orvanto")
  const char* socialTwo;    // the maker's page on the second social network ("/orvanto")
  const char* socialThree;  // the third social network (sharing)
  const char* appStore;     // the store that lists the program
};

inline constexpr MakerHosts kMakerHosts = {"https://www.orvanto.com",
                                           "https://secure.orvanto.com",
                                           "https://www.orvanto.net",
                                           "http://help.orvanto.com",
                                           "https://download.orvanto.com",
                                           "versions.orvanto.com",
                                           "https://ref.orvanto.com",
                                           "https://report.orvanto.com",
                                           "crash.orvanto.com:120",
                                           "components.orvanto.com",
                                           "https://social-one.example.org",
                                           "https://social-two.example.org",
                                           "https://social-three.example.org",
                                           "https://apps.example.org"};

// The page of recommended foot-pedal suppliers on the web host.
inline constexpr char kPedalSuppliersPath[] = "/footpedals/suppliers.html";
// The knowledge-base article on a controller's properties (see gui/help/maker_kb_article.h).
inline constexpr int kControllerPropertiesKbArticle = 10290;

// The hosts in use: kMakerHosts unless a test set others.
MakerHosts GetMakerHosts();
// Replaces the hosts (the texts must outlive their use) until the returned restorer puts back
// kMakerHosts.
ScopedRestore SetMakerHostsForTesting(const MakerHosts& hosts);
// A copy of kMakerHosts with every entry set to `host`, for tests that point everything at one
// loopback peer.
MakerHosts AllMakerHostsAt(const char* host);

// "<host><path>" into `out` (`size` bytes), "http://" in front of a host without a scheme.
void MakerUrl(char* out, size_t size, const char* host, const char* path);

// The installers of the program in other languages: language code (upper case), version of that
// installer ("major.minor"), archive location and fallback location.
struct LanguageInstallerRow {
  const char* code;
  const char* version;
  const char* location;
  const char* fallback;
};
inline constexpr int kLanguageInstallerRowCount = 9;
// The archive locations are paths on the download host, then on the web host.
extern const LanguageInstallerRow kLanguageInstallerRows[kLanguageInstallerRowCount];
