/*
 * Writes pictures into a fresh folder for each test and checks the result from outside: the PNG's
 * size and pixels as cairo reads them back, the names left in the folder, and the reasons given
 * for failure. The fixture makes and removes the folder, and bandedPicture supplies a picture
 * whose loud block and first bar share the same columns.
 */
#include "platform/picture/png_picture.h"

#include <cairo.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace varnolt {
namespace {

namespace layout = picture_layout;

class PngPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/varnolt-picture-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    // The files go first, because rmdir removes only an empty folder.
    for (const std::string& name : names()) unlink((folder_ + "/" + name).c_str());
    chmod(folder_.c_str(), 0700);
    rmdir(folder_.c_str());
  }
  // Lists hidden names too, so a temporary file left behind by the writer would show up.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    if (DIR* dir = opendir(folder_.c_str())) {
      while (dirent* entry = readdir(dir))
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
          out.push_back(entry->d_name);
      closedir(dir);
    }
    return out;
  }
  std::string folder_;
};

// A strip with one loud column band, and bars under it.
Picture bandedPicture(int rows) {
  Picture picture;
  picture.title = {"test.wav", "1000 Hz", "list: -"};
  picture.strip.assign(static_cast<std::size_t>(layout::kStripColumns) * layout::kStripRows, 0.0F);
  // Rows 70 to 89 and columns 300 to 339 are at full level, directly above the first mark of each
  // row.
  for (int r = 70; r < 90; ++r)
    for (int c = 300; c < 340; ++c)
      picture.strip[static_cast<std::size_t>(r * layout::kStripColumns + c)] = 1.0F;
  for (int n = 0; n < rows; ++n)
    picture.rows.push_back({"heard", n == 0 ? BarShade::kNegative : BarShade::kPositive,
                            {{300, 340}, {700.4, 760.6}}, {{320, "E"}}});
  return picture;
}

TEST_F(PngPictureTest, APictureReadBackHasItsSizeAndItsBarsUnderItsStrip) {
  for (int rows : {1, 2}) {
    const std::string path = folder_ + "/p" + std::to_string(rows) + ".png";
    std::string why;
    ASSERT_TRUE(writePngPicture(bandedPicture(rows), path, &why)) << why;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(surface), layout::kWidth);
    EXPECT_EQ(cairo_image_surface_get_height(surface), layout::height(rows));
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const auto green = [&](int x, int y) {
      // Takes bits 8 to 15, the green byte. White gives 255 and the yellow bar about 217, while
      // the background gives about 15 and level 0 gives 0, so the limits of 200 and 60 tell them
      // apart for both shades.
      return *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4) >> 8 & 255;
    };
    for (int n = 0; n < rows; ++n) {
      // Half way down the bars, clear of the letters beneath them.
      const int y = layout::barsTop(n) + layout::kBarsHeight / 2;
      // The bars' edges on whole columns of the strip: 300-339, 700-760.
      EXPECT_LT(green(layout::kLeft + 299, y), 60) << n;
      EXPECT_GT(green(layout::kLeft + 300, y), 200) << n;
      EXPECT_GT(green(layout::kLeft + 339, y), 200) << n;
      EXPECT_LT(green(layout::kLeft + 340, y), 60) << n;
      EXPECT_LT(green(layout::kLeft + 699, y), 60) << n;
      EXPECT_GT(green(layout::kLeft + 700, y), 200) << n;
      EXPECT_GT(green(layout::kLeft + 760, y), 200) << n;
      EXPECT_LT(green(layout::kLeft + 761, y), 60) << n;
    }
    // Strip row 80 is inside the loud block and row 20 above it.
    EXPECT_GT(green(layout::kLeft + 320, layout::kStripTop + 80), 200);
    EXPECT_LT(green(layout::kLeft + 320, layout::kStripTop + 20), 60);
    cairo_surface_destroy(surface);
  }
  EXPECT_EQ(names().size(), 2U);  // nothing left beside them
}

TEST_F(PngPictureTest, AFailedWriteLeavesNothingUnderTheNameNorBesideIt) {
  chmod(folder_.c_str(), 0500);
  // Root may write whatever the mode says, so the failure could not be brought about.
  if (access(folder_.c_str(), W_OK) == 0) GTEST_SKIP() << "running as root";
  std::string why;
  // The temporary file cannot even be created here, so the reason comes from mkstemp.
  EXPECT_FALSE(writePngPicture(bandedPicture(1), folder_ + "/p.png", &why));
  EXPECT_EQ(why, "Permission denied");
  chmod(folder_.c_str(), 0700);
  EXPECT_TRUE(names().empty());
}

TEST_F(PngPictureTest, OnlyAWritableFolderTakesPictures) {
  std::string why;
  // An ordinary file, for the case of a path that exists without being a folder.
  ASSERT_TRUE(writePngPicture(bandedPicture(1), folder_ + "/file", &why)) << why;
  const std::string locked = folder_ + "/locked";
  ASSERT_EQ(mkdir(locked.c_str(), 0500), 0);
  // For root the locked folder counts as writable, so the expected answer depends on who runs the
  // test.
  const bool root = access(locked.c_str(), W_OK) == 0;
  struct Case {
    std::string folder;
    std::optional<std::string> problem;
  };
  const Case cases[] = {
      {folder_, std::nullopt},
      {folder_ + "/missing", "No such file or directory"},
      {folder_ + "/file", "not a folder"},
      {locked, root ? std::nullopt : std::optional<std::string>("Permission denied")},
  };
  for (const Case& c : cases) EXPECT_EQ(pictureDirectoryProblem(c.folder), c.problem) << c.folder;
  // Removed here because TearDown only unlinks files, and a folder left inside would stop its
  // rmdir.
  rmdir(locked.c_str());
}

}  // namespace
}  // namespace varnolt
