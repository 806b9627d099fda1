#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/dragging_session.h"
#include "platform/x11/x11_connection.h"

namespace appkit {

class Pasteboard;
class X11Presenter;

// Drag and drop with other X clients (the XDND protocol, version 5, file lists as text/uri-list).
// As a target: our windows are XdndAware; a drag from another client over one of them goes to
// the model's destinations (a DraggingDestinationTracker on the drag pasteboard, no source), its
// items being known by type only until the drop, when the uri-list is fetched from the
// XdndSelection (whole, or in INCR steps for a large list) and becomes one file-URL item per file
// of this host. A drag that offers no uri-list but a file to save directly (x11_direct_save.h)
// becomes an item that promises that file: the source writes it into the paste location when the
// drop's taker asks for the promised URL, and the drop ends when the taker is done. As a source: a
// drag of ours outside our windows (ExternalDragTarget) finds the XdndAware window under the
// pointer and talks to it (through the proxy window it names in XdndProxy, when that proxy names
// itself); we own the XdndSelection and answer text/uri-list from the items' file URLs and UTF-8
// text from their text. Everything is asynchronous: no wait blocks the main loop. Owned by the
// presenter; main thread.
class X11Dnd : public ExternalDragTarget {
 public:
  // Version of the protocol we speak.
  static constexpr long kVersion = 5;
  // A target that took a drop but never reports it finished is given up after this long.
  static constexpr int64_t kFinishTimeoutMs = 10000;

  explicit X11Dnd(X11Presenter& presenter);
  ~X11Dnd() override;
  X11Dnd(const X11Dnd&) = delete;
  X11Dnd& operator=(const X11Dnd&) = delete;

  void Start();
  // A window of ours exists: other clients may drop on it.
  void WindowCreated(::Window xid);

  // ExternalDragTarget.
  void DragMoved(DraggingSession& session, gfx::Point screenPoint) override;
  void DragLeft(DraggingSession& session) override;
  bool DropAt(DraggingSession& session, gfx::Point screenPoint) override;

 private:
  struct Incoming;
  struct Outgoing {
    ::Window target = 0;
    ::Window proxy = 0;  // receives the messages meant for the target, when it has one
    long version = 0;
    bool awaitingStatus = false;
    bool accepted = false;
    Atom action = 0;
    bool positionPending = false;
    gfx::Point pendingRoot;
    bool dropPending = false;
    bool dropped = false;
    int64_t sequence = 0;
  };

  bool HandleEvent(XEvent& event);
  Atom A(const char* name) { return connection_.GetAtom(name); }
  // A client message for window `to`, delivered to `via` (its proxy) when that is not 0, saying
  // that it comes from window `from` (data.l[0]).
  void Send(::Window to,
            ::Window via,
            ::Window from,
            const char* message,
            long l1,
            long l2,
            long l3,
            long l4);

  // Target side.
  enum class DirectSave { kNone, kAsked, kFetching, kSaved, kFailed };
  void OnEnter(const XClientMessageEvent& event);
  void OnPosition(const XClientMessageEvent& event);
  void OnLeave(const XClientMessageEvent& event);
  void OnDrop(const XClientMessageEvent& event);
  void OnDropData(const XSelectionEvent& event);
  void OnDropDataStep();
  // Takes (and deletes) the drop property of our window: false when it is missing or too large.
  bool TakeDropProperty(std::string* data, Atom* type);
  void DeliverDrop(const std::string& uriList);
  // Direct save: the promised file's item, the request that names where the source writes it
  // (the URL promised, nullopt when it cannot be asked for), the source's answer and the drop.
  void PromiseDirectSave(Pasteboard& pasteboard);
  std::optional<std::string> AskDirectSave(const std::string& folder);
  void OnDirectSaveAnswer(const std::string& reply);
  void FetchedDirectSaveData(const std::string& data);
  void DeliverDirectSaveDrop();
  void EndDirectSave(DirectSave result);
  // The dropped data has come whole (a uri-list, or a direct save's file data); or it cannot.
  void DataArrived(const std::string& data);
  void DropDataFailed();
  void FinishIncoming(bool accepted, DragOperation operation);

  // Source side.
  // The XdndAware window under the root point (not ours), with its version and the proxy that
  // takes its messages (0 for none).
  ::Window AwareWindowAt(gfx::Point root, long* version, ::Window* proxy);
  // The proxy window that `window` names in XdndProxy when that proxy names itself too; else 0.
  ::Window ValidProxyOf(::Window window);
  void SendToTarget(const char* message, long l1, long l2, long l3, long l4);
  std::vector<Atom> OfferedTargets();
  void EnterTarget(::Window target, ::Window proxy, long version);
  void SendPosition(gfx::Point root);
  void SendDrop();
  void LeaveTarget();
  void OnStatus(const XClientMessageEvent& event);
  void OnFinished(const XClientMessageEvent& event);
  void AnswerRequest(const XSelectionRequestEvent& request);
  void EndOutgoing(DragOperation operation);

  X11Presenter& presenter_;
  X11Connection& connection_;
  X11Connection::HandlerId handler_ = 0;
  ::Window window_ = 0;  // ours: owner of XdndSelection, receiver of the data and the answers
  std::unique_ptr<Incoming> in_;
  Outgoing out_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace appkit
