#include <gtest/gtest.h>

#include "TestEnv.h"
#include "platform/FileUtil.h"
#include "platform/Utf8Path.h"

namespace fs = std::filesystem;

namespace tx {

using test::TempDir;

// A club's folder and file names are UTF-8 in the program; the system must see the same
// characters, not their bytes one by one.
TEST(Utf8Path, NonAsciiNamesReachTheFileSystemIntact) {
  TempDir tmp;
  const std::string names[] = {"Résultats", "Ergebnisse Über", "Łódź 2025", "クラブ", "naïve café.htm", "😀 emoji"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const fs::path folder = tmp.Path() / PathFromUtf8(name);
    EXPECT_EQ(Utf8FromPath(folder.filename()), name);
    ASSERT_EQ(CreateDirectoryExclusive(folder), 0u);
    const fs::path file = folder / PathFromUtf8(name + ".txt");
    ASSERT_EQ(WriteFileAtomically(file, "x"), 0u);

    // Listing the folder gives back the name as it was written.
    std::vector<std::string> listed;
    for (const auto& entry : fs::directory_iterator(folder)) listed.push_back(Utf8FromPath(entry.path().filename()));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0], name + ".txt");

    std::string bytes;
    EXPECT_EQ(ReadWholeFile(PathFromUtf8(Utf8FromPath(file)), bytes), 0u);
    EXPECT_EQ(bytes, "x");
  }
}

TEST(Utf8Path, RoundTripsAndJoins) {
  const std::string text = "Résultats/Été 2025/Paires.htm";
  EXPECT_EQ(Utf8FromPath(PathFromUtf8(text)), text);
  const fs::path joined = PathFromUtf8("Résultats") / PathFromUtf8("Été 2025") / PathFromUtf8("Paires.htm");
  EXPECT_EQ(Utf8FromPath(joined.filename()), "Paires.htm");
  EXPECT_EQ(Utf8FromPath(joined.parent_path().filename()), "Été 2025");
  EXPECT_EQ(Utf8FromPath(joined.stem()), "Paires");
  EXPECT_EQ(Utf8FromPath(PathFromUtf8("")), "");
}

}  // namespace tx
