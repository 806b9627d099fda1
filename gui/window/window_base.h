#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

class LCocoaWindowContentView;

// An auxiliary object owned by a window: it is deleted (through its virtual destructor) when the
// window is destroyed or dies. Items form an intrusive singly linked list.
class LWindowDeleteChildSafeListItemBase {
 public:
  LWindowDeleteChildSafeListItemBase() = default;
  virtual ~LWindowDeleteChildSafeListItemBase() = default;
  LWindowDeleteChildSafeListItemBase(const LWindowDeleteChildSafeListItemBase&) = delete;
  LWindowDeleteChildSafeListItemBase& operator=(const LWindowDeleteChildSafeListItemBase&) = delete;

  LWindowDeleteChildSafeListItemBase* next = nullptr;
};

// The deepest class of every window object (LWindowBase -> LMacWindow -> LWindow). It holds the
// window's view, the closing flag and the list of owned helper objects, and declares the first
// operations of the window contract. The view is read on the main thread; ViewForPosting gives
// other threads a reference to it for posting commands. Main thread apart from ViewForPosting.
class LWindowBase {
 public:
  LWindowBase() = default;
  // Deletes every helper still in the list.
  virtual ~LWindowBase();
  LWindowBase(const LWindowBase&) = delete;
  LWindowBase& operator=(const LWindowBase&) = delete;

  // --- The window contract, first part. Derived windows override these.
  // Called by Show before it posts 'wrdy'; the place to fill controls and place the window.
  virtual void OnInit() {}
  // Called when the window receives 'wrdy', after Show has returned.
  virtual void OnReady(uint32_t /*command*/) {}
  // Called by Destroy while the native window still exists.
  virtual void OnDestroy() {}
  // Asked before 'ok  ' ends the dialog; false keeps it open.
  virtual bool CanOK() { return true; }
  // Asked before 'not!' ends the dialog; false keeps it open.
  virtual bool CanCancel(uint32_t /*command*/) { return true; }
  // Called after every command handled while the window is visible: refresh control states.
  virtual void UpdateUI() {}
  // Ends the dialog with a code; empty here, LMacWindow ends modal runs or destroys.
  virtual void EndDialog(int /*code*/) {}
  // EndDialog('not!').
  virtual void Close();
  // A hook for derived classes; not called by the toolkit.
  virtual void OnWindowHook() {}

  // --- The view. Null before the native window or embedded view is made and after Destroy.
  LCocoaWindowContentView* GetView() const { return view_.get(); }
  std::shared_ptr<LCocoaWindowContentView> ViewForPosting() const;
  // Alive for deliveries: the view exists, is attached and the window is not closing.
  bool IsAlive() const;

  // --- Owned helpers: the window deletes them when destroyed; the list takes ownership.
  void AddChild(LWindowDeleteChildSafeListItemBase* item);
  // Unlinks and deletes every item.
  void DeleteChildren();

  // Set while the window is ended or destroyed; commands are ignored then.
  bool closing = false;

 protected:
  void SetView(std::shared_ptr<LCocoaWindowContentView> view);

 private:
  mutable std::mutex viewMutex_;  // guards view_ against readers on other threads
  std::shared_ptr<LCocoaWindowContentView> view_;
  LWindowDeleteChildSafeListItemBase* children_ = nullptr;
};
