// Listing a folder: its items in the byte order of their names, whatever order the file system
// keeps them in, and links told from what they point at.
#include "platform/folder_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "support/files.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

TEST(FolderListingTest, ItemsComeInTheByteOrderOfTheirNames) {
  TempDir folder;
  std::vector<std::string> names;
  for (int i = 0; i < 60; ++i)
    names.push_back("image" + std::to_string(i) + ".png");
  names.push_back("Zebra.xml");
  names.push_back("_rels");
  std::vector<std::string> created = names;
  std::shuffle(created.begin(), created.end(), std::mt19937(5));
  for (const std::string& name : created)
    WriteFile(folder / name, name);

  std::vector<std::string> listed;
  for (const FolderItem& item : ListFolder(folder.path()))
    listed.push_back(item.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(listed, names);
}

TEST(FolderListingTest, LinksAreNotFollowed) {
  TempDir folder;
  fs::create_directory(folder.path() / "sub");
  fs::create_symlink(folder.path() / "sub", folder.path() / "link");
  std::vector<FolderItem> items = ListFolder(folder.path());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].name, "link");
  EXPECT_EQ(items[0].kind, ItemKind::SymbolicLink);
  EXPECT_EQ(items[1].kind, ItemKind::Folder);
  EXPECT_TRUE(ListFolder(folder.path() / "link").empty()) << "a linked folder is not listed";
}

}  // namespace
}  // namespace zizo::testing
