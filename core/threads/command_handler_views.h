#pragma once

// The window toolkit's program-wide list of views that receive commands. The toolkit registers
// and uses the entries; the core only needs to take a view out of it (UnregisterCommandHandlerView)
// and reaches the list through this interface, which the toolkit installs at start-up. Main
// thread.
class LCommandHandlerViewList {
 public:
  // Clears the handler of the view's entry and unlinks the entry; nothing when it has none.
  virtual void Unregister(const void* view) = 0;
  // Installs the toolkit's list (null: none).
  static void Install(LCommandHandlerViewList* list);
  static LCommandHandlerViewList* Installed();

 protected:
  ~LCommandHandlerViewList() = default;
};

// Takes a view out of the command-handler list; nothing for a null view or when no list is
// installed. Always true.
[[nodiscard]] bool UnregisterCommandHandlerView(const void* view);
