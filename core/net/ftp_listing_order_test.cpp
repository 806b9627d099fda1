/*
 * Checks the sort and its comparison on small listings written as literals. Listing holds the
 * entries in its own array and links them in the given order; a test passes the head to SortList
 * and reads the new order back through the links.
 */
#include "core/net/ftp_listing_order.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text/short_string.h"

namespace {

// Builds a listing from (name, folder) pairs in the given order.
class Listing {
 public:
  Listing(std::initializer_list<std::pair<const char*, bool>> entries) {
    // Points at the link to fill next, first `head` and then the `next` of the latest entry, so an
    // empty listing leaves `head` null without a special case.
    FtpListingEntry** tail = &head;
    for (const auto& [name, folder] : entries) {
      FtpListingEntry* entry = &storage_[count_++];
      CopyBounded(entry->name, name, sizeof entry->name);
      entry->isFolder = folder ? 1 : 0;
      *tail = entry;
      tail = &entry->next;
    }
  }
  // Follows the links, not the array, so the text shows the order after sorting.
  std::string Names() const {
    std::string names;
    for (const FtpListingEntry* entry = head; entry; entry = entry->next)
      names += std::string(entry->name) + (entry->isFolder ? "/ " : " ");
    return names;
  }

  FtpListingEntry* head = nullptr;

 private:
  // The links point into this array, so a Listing must not be copied or moved, and it holds at
  // most eight entries.
  FtpListingEntry storage_[8];
  int count_ = 0;
};

TEST(FtpListingOrder, FoldersFirstThenNamesInByteOrder) {
  // The folder flag outweighs the name, and "C" (67) comes before "a" (97).
  Listing listing{{"b", false}, {"A", true}, {"a", false}, {"B", true}, {"C", false}};
  EXPECT_TRUE(SortList(&listing.head));
  EXPECT_EQ("A/ B/ C a b ", listing.Names());
}

TEST(FtpListingOrder, EmptyOrSingleListingsStayAsTheyAre) {
  Listing empty{};
  EXPECT_FALSE(SortList(&empty.head));
  EXPECT_EQ(nullptr, empty.head);
  Listing single{{"only", false}};
  FtpListingEntry* before = single.head;
  EXPECT_FALSE(SortList(&single.head));
  EXPECT_EQ(before, single.head);
  EXPECT_EQ(nullptr, single.head->next);
}

TEST(FtpListingOrder, CompareIsNegativeOnlyWhenTheFirstGoesFirst) {
  Listing entries{{"a", false}, {"b", false}, {"z", true}};
  const FtpListingEntry* a = entries.head;
  const FtpListingEntry* b = a->next;
  const FtpListingEntry* folder = b->next;
  EXPECT_LT(CompareListingEntries(a, b), 0);
  EXPECT_GT(CompareListingEntries(b, a), 0);
  // The folder "z" goes first although its name is the greatest.
  EXPECT_LT(CompareListingEntries(folder, a), 0);
  EXPECT_GT(CompareListingEntries(a, folder), 0);
}

}  // namespace
