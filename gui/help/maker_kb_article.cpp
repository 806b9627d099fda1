/*
 * Formats an article number into an address on the maker's web host, cut to the buffer size, and
 * passes it to the opener.
 */
#include "gui/help/maker_kb_article.h"

#include <cstdio>

#include "core/components/maker_hosts.h"
#include "core/system/open_url.h"

void MakerKbArticleUrl(char* url, int article) {
  std::snprintf(url, kMakerKbUrlSize, "%s/kb/%d.html", GetMakerHosts().web, article);
}

void OpenMakerKbArticle(int article) {
  char url[kMakerKbUrlSize];
  MakerKbArticleUrl(url, article);
  (void)OpenUrlOrPath(url);
}
