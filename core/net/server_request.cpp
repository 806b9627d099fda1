#include "core/net/server_request.h"

ServerRequest::~ServerRequest() {
  // The reply first, then what the request was built from; each member frees what it owns.
  resultText.Release();
  replyText.Release();
  expectedFile.buffer.Reset();
  XmlNodeList::Destroy(&response.firstChild);
  fileParts.Clear();
}
