/*
 * Hands out the table of server hosts through an atomic pointer that a test can redirect, and
 * joins a host and a path into a URL. GetMakerHosts copies the table's pointers, not the texts, so
 * a caller keeps one consistent set even when the table is switched afterwards.
 */
#include "core/components/maker_hosts.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/testing/scoped_restore.h"

namespace {

std::atomic<const MakerHosts*> g_hosts{&kMakerHosts};
MakerHosts g_testHosts;

}  // namespace

const LanguageInstallerRow kLanguageInstallerRows[kLanguageInstallerRowCount] = {
    {"NL", "1.0", "/installers/nl/tarvel_nl.zip", "/download/tarvel_nl.zip"},
    {"SV", "1.0", "/installers/sv/tarvel_sv.zip", "/download/tarvel_sv.zip"},
    {"DE", "1.0", "/installers/de/tarvel_de.zip", "/download/tarvel_de.zip"},
    {"ES", "1.0", "/installers/es/tarvel_es.zip", "/download/tarvel_es.zip"},
    {"JP", "1.0", "/installers/jp/tarvel_jp.zip", "/download/tarvel_jp.zip"},
    {"FR", "1.0", "/installers/fr/tarvel_fr.zip", "/download/tarvel_fr.zip"},
    {"IT", "1.0", "/installers/it/tarvel_it.zip", "/download/tarvel_it.zip"},
    {"KO", "1.0", "/installers/ko/tarvel_ko.zip", "/download/tarvel_ko.zip"},
    {"EN", "1.0", "/installers/en/tarvel_en.zip", "/download/tarvel_en.zip"},
};

MakerHosts GetMakerHosts() {
  return *g_hosts.load(std::memory_order_acquire);
}

ScopedRestore SetMakerHostsForTesting(const MakerHosts& hosts) {
  // Filled before the pointer is published, so no reader sees a half-written table through it.
  g_testHosts = hosts;
  g_hosts.store(&g_testHosts, std::memory_order_release);
  return ScopedRestore([] { g_hosts.store(&kMakerHosts, std::memory_order_release); });
}

MakerHosts AllMakerHostsAt(const char* host) {
  // One value for each of the 14 fields; a field added to MakerHosts without a value here would be
  // null.
  return MakerHosts{host, host, host, host, host, host, host,
                    host, host, host, host, host, host, host};
}

void MakerUrl(char* out, size_t size, const char* host, const char* path) {
  snprintf(out, size, "%s%s%s", strstr(host, "://") ? "" : "http://", host, path);
}
