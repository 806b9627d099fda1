#pragma once

// The flavour that marks a drag of another application's collection items, whose files it only
// promises (LDropTarget::GetPromisedFiles).
constexpr char kPasteboardTypeCollectionDraggingItem[] = "com.apple.UXCollectionView.draggingitem";

// Forgets the drag whose promised files were fetched (each test starts without one).
void ForgetPromisedFilesForTesting();
