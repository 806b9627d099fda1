#pragma once

// The maker's online knowledge base: "<web host>/kb/<number>.html" (the web host of
// core/components/maker_hosts.h).

// Bytes of a knowledge-base article URL buffer.
inline constexpr int kMakerKbUrlSize = 260;

// The address of article `article` into `url` (kMakerKbUrlSize bytes).
void MakerKbArticleUrl(char* url, int article);

// Opens article `article` in the user's browser (OpenUrlOrPath). A page that cannot be opened is
// not reported. Any thread.
void OpenMakerKbArticle(int article);
