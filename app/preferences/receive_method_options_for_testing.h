#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/preferences/incoming_source.h"

namespace tarvel::test {

// The transfer subsystem's side of the incoming sources, installed while it lives: option pages
// whose validation runs `choose` on the record (the user's choice of method and fields) and
// answers `valid`, and server settings kept in memory by section.
class ReceiveMethodOptionsDouble : public ReceiveMethodOptions {
 public:
  ReceiveMethodOptionsDouble() { ReceiveMethodOptions::Install(this); }
  ~ReceiveMethodOptionsDouble() { ReceiveMethodOptions::Install(nullptr); }
  ReceiveMethodOptionsDouble(const ReceiveMethodOptionsDouble&) = delete;
  ReceiveMethodOptionsDouble& operator=(const ReceiveMethodOptionsDouble&) = delete;

  class Pages : public ReceiveMethodPages {
   public:
    Pages(ReceiveMethodOptionsDouble& owner, IncomingSource* record)
        : owner_(owner), record_(record) {}
    void Create(LWindow*, int, int, int width, int height) override {
      owner_.created.push_back(width > 0 && height > 0);
    }
    bool Validate() override {
      if (owner_.choose)
        owner_.choose(*record_);
      return owner_.valid;
    }
    void Destroy() override { ++owner_.destroyed; }

   private:
    ReceiveMethodOptionsDouble& owner_;
    IncomingSource* record_;
  };

  std::unique_ptr<ReceiveMethodPages> MakePages(LWindow*,
                                                const char* section,
                                                IncomingSource* source) override {
    sections.push_back(section);
    record = source;
    return std::make_unique<Pages>(*this, source);
  }
  void LoadServer(const char* section, IncomingServerSettings* server) override {
    auto found = servers.find(section);
    if (found != servers.end())
      *server = found->second;
  }
  void SaveServer(const char* section, const IncomingServerSettings& server) override {
    servers[section] = server;
  }
  void DeleteServer(const char* section) override {
    servers.erase(section);
    deletedServers.push_back(section);
  }

  void SetServerAddress(const char* section, const char* address) {
    IncomingServerSettings server;
    std::snprintf(server.address, sizeof server.address, "%s", address);
    servers[section] = server;
  }

  std::function<void(IncomingSource&)> choose;
  bool valid = true;
  // The record of the last pages made (the open dialog's).
  IncomingSource* record = nullptr;
  std::vector<std::string> sections;
  std::vector<bool> created;  // per Create: whether it got an area
  int destroyed = 0;
  std::map<std::string, IncomingServerSettings> servers;
  std::vector<std::string> deletedServers;
};

}  // namespace tarvel::test
