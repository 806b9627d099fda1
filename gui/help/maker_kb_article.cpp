#include "gui/help/maker_kb_article.h"

#include <cstdio>

#include "core/system/open_url.h"

namespace {

// The maker's web host; the address is a placeholder of this installation.
constexpr char kMakerWebHost[] = "orvanto.example.org";

}  // namespace

void MakerKbArticleUrl(char* url, int article) {
  std::snprintf(url, kMakerKbUrlSize, "https://%s/kb/%d.html", kMakerWebHost, article);
}

void OpenMakerKbArticle(int article) {
  char url[kMakerKbUrlSize];
  MakerKbArticleUrl(url, article);
  (void)OpenUrlOrPath(url);
}
