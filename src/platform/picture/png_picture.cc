/*
 * Draws a Picture onto a cairo surface in memory, then streams it as PNG into a temporary file
 * that takes the final name only when complete. writePngPicture runs the whole of it: draw paints
 * the background, title, strip, keying rows and footer at the places picture_layout gives, and
 * writeBytes receives the encoded bytes from cairo. Colour and font size are state of the shared
 * context, so each helper sets what it needs before drawing. pictureDirectoryProblem is a separate
 * check that a caller can make beforehand.
 */
#include "platform/picture/png_picture.h"

#include <cairo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace varnolt {
namespace {

namespace layout = picture_layout;

struct Rgb {
  double r, g, b;
};

constexpr Rgb kBackground{0.06, 0.06, 0.08};
constexpr Rgb kText{0.85, 0.85, 0.85};
constexpr Rgb kDim{0.45, 0.45, 0.5};
// The trainer's colours for the two keying lines: bright white and yellow.
constexpr Rgb kPositiveBar{1.0, 1.0, 1.0};
constexpr Rgb kNegativeBar{1.0, 0.85, 0.1};

// Dark blue through cyan and yellow to white, as a waterfall shades its levels.
Rgb levelColour(float level) {
  // The level is spread over the four gaps between the stops and blended within one. Level 0.6
  // lands at 2.4, so it is 0.4 of the way from cyan to yellow: 0.4, 0.84, 0.58.
  constexpr std::array<Rgb, 5> stops = {
      Rgb{0.0, 0.0, 0.1}, Rgb{0.0, 0.2, 0.6}, Rgb{0.0, 0.8, 0.9}, Rgb{1.0, 0.9, 0.1},
      Rgb{1.0, 1.0, 1.0}};
  const double at = std::clamp(static_cast<double>(level), 0.0, 1.0) * (stops.size() - 1);
  // At level 1 the position is 4; holding low at 3 keeps low + 1 inside the array, and f = 1 then
  // gives white.
  const std::size_t low = std::min(static_cast<std::size_t>(at), stops.size() - 2);
  const double f = at - static_cast<double>(low);
  const Rgb& a = stops[low];
  const Rgb& b = stops[low + 1];
  return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
}

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using SurfaceOwner = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextOwner = std::unique_ptr<cairo_t, ContextDeleter>;

void setColour(cairo_t* cr, const Rgb& colour) {
  cairo_set_source_rgb(cr, colour.r, colour.g, colour.b);
}

void textAt(cairo_t* cr, double x, double y, const std::string& text) {
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text.c_str());
}

// Centres the ink rather than the advance, measured in the font size set at the time. With a width
// of 10 and a bearing of 1, x = 100 starts the text at 94 and its ink runs from 95 to 105.
void centredText(cairo_t* cr, double x, double y, const std::string& text) {
  cairo_text_extents_t extents{};
  cairo_text_extents(cr, text.c_str(), &extents);
  textAt(cr, x - extents.width / 2 - extents.x_bearing, y, text);
}

void drawStrip(cairo_t* cr, const Picture& picture) {
  SurfaceOwner strip(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, layout::kStripColumns, layout::kStripRows));
  // Cairo asks for a flush before its pixels are touched directly and for mark_dirty afterwards;
  // otherwise it may draw from stale contents.
  cairo_surface_flush(strip.get());
  unsigned char* data = cairo_image_surface_get_data(strip.get());
  const int stride = cairo_image_surface_get_stride(strip.get());
  // A strip of the wrong size is drawn as level 0 throughout, so the indexing below cannot run
  // past its end.
  const bool complete =
      picture.strip.size() ==
      static_cast<std::size_t>(layout::kStripColumns) * static_cast<std::size_t>(layout::kStripRows);
  for (int row = 0; row < layout::kStripRows; ++row) {
    // Rows are found by the stride, which cairo may make longer than the pixels need.
    auto* pixels = reinterpret_cast<std::uint32_t*>(data + row * stride);
    for (int column = 0; column < layout::kStripColumns; ++column) {
      const float level =
          complete ? picture.strip[static_cast<std::size_t>(row * layout::kStripColumns + column)]
                   : 0.0F;
      const Rgb c = levelColour(level);
      const auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(v * 255)); };
      // RGB24 keeps each pixel in a 32-bit word of the machine's byte order, red above green above
      // blue.
      pixels[column] = byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
    }
  }
  cairo_surface_mark_dirty(strip.get());
  cairo_set_source_surface(cr, strip.get(), layout::kLeft, layout::kStripTop);
  // Nothing outside the strip changes, since the source is transparent beyond its own edges.
  cairo_paint(cr);

  cairo_set_font_size(cr, 12);
  setColour(cr, kDim);
  textAt(cr, 6, layout::kStripTop + 12, picture.topLabel);
  textAt(cr, 6, layout::kStripTop + layout::kStripRows - 2, picture.bottomLabel);
  // Whole seconds along the strip's lower edge, between it and the bars.
  cairo_set_font_size(cr, 9);
  for (std::size_t i = 0; i < picture.secondTicks.size(); ++i) {
    const double x = layout::kLeft + picture.secondTicks[i];
    cairo_rectangle(cr, x, layout::kStripTop + layout::kStripRows, 1, 3);
    cairo_fill(cr);
    // A tick without a label is still drawn.
    if (i < picture.secondLabels.size())
      textAt(cr, x + 2, layout::kStripTop + layout::kStripRows + 9, picture.secondLabels[i]);
  }
}

void drawRow(cairo_t* cr, const KeyingRow& row, int n) {
  const int top = layout::barsTop(n);
  cairo_set_font_size(cr, 12);
  setColour(cr, kDim);
  textAt(cr, 6, top + layout::kBarsHeight - 8, row.label);
  setColour(cr, row.shade == BarShade::kPositive ? kPositiveBar : kNegativeBar);
  for (const ColumnSpan& mark : row.marks) {
    const double from = std::clamp(mark.from, 0.0, double{layout::kStripColumns});
    const double to = std::clamp(mark.to, 0.0, double{layout::kStripColumns});
    // Drops a mark that is empty, reversed or wholly outside the strip.
    if (to <= from) continue;
    // Whole pixels, so that a bar's edge is a column of the strip.
    const double left = std::round(from);
    // At least one pixel wide, so a very short mark still shows: 700.1 to 700.3 becomes 700 to
    // 701, while 700.4 to 760.6 becomes 700 to 761.
    const double right = std::max(std::round(to), left + 1);
    cairo_rectangle(cr, layout::kLeft + left, top, right - left, layout::kBarsHeight);
    cairo_fill(cr);
  }
  setColour(cr, kText);
  cairo_set_font_size(cr, 15);
  for (const PlacedText& letter : row.letters)
    centredText(cr, layout::kLeft + letter.column, top + layout::kBarsHeight + 17, letter.text);
}

void draw(cairo_t* cr, const Picture& picture) {
  setColour(cr, kBackground);
  cairo_paint(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  setColour(cr, kText);
  // Baselines at 20, 42 and 64 fit the title's height of 78; a fourth line would run into the
  // strip.
  for (std::size_t i = 0; i < picture.title.size() && i < 3; ++i) {
    cairo_set_font_size(cr, i == 0 ? 16 : 13);
    textAt(cr, 10, 20 + 22 * static_cast<double>(i), picture.title[i]);
  }
  drawStrip(cr, picture);
  for (std::size_t n = 0; n < picture.rows.size(); ++n)
    drawRow(cr, picture.rows[n], static_cast<int>(n));
  setColour(cr, kText);
  cairo_set_font_size(cr, 14);
  // The footer begins where one more keying row would, so it moves down with the number of rows.
  textAt(cr, 10, layout::barsTop(static_cast<int>(picture.rows.size())) + 18, picture.footer);
}

// The PNG stream into a file, noting the first failure.
struct FileWriter {
  int fd = -1;
  int error = 0;
};

// Cairo calls this for each piece of the PNG. A write may take only part of the data, so the loop
// goes on from where it stopped.
cairo_status_t writeBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* writer = static_cast<FileWriter*>(closure);
  while (length > 0) {
    const ssize_t written = ::write(writer->fd, data, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write of 0 bytes sets no errno, so a full disk is reported instead.
      writer->error = written < 0 ? errno : ENOSPC;
      return CAIRO_STATUS_WRITE_ERROR;
    }
    data += written;
    length -= static_cast<unsigned int>(written);
  }
  return CAIRO_STATUS_SUCCESS;
}

// "p.png" gives ".", "/p.png" gives "/" and "/a/p.png" gives "/a".
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Fontconfig, which cairo's text loads, keeps what it allocated to the end
// of the process: not this program's leak, under AddressSanitizer's leak check.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARNOLT_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(VARNOLT_ADDRESS_SANITIZER)
// The leak checker looks this function up by name, so it needs C linkage and a place outside the
// unnamed namespace.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

std::optional<std::string> pictureDirectoryProblem(const std::string& directory) {
  struct stat status {};
  if (::stat(directory.c_str(), &status) != 0) return std::string(std::strerror(errno));
  if (!S_ISDIR(status.st_mode)) return std::string("not a folder");
  // Making a file in a folder takes permission both to write it and to enter it.
  if (::access(directory.c_str(), W_OK | X_OK) != 0) return std::string(std::strerror(errno));
  return std::nullopt;
}

bool writePngPicture(const Picture& picture, const std::string& path, std::string* why) {
  const int height = layout::height(static_cast<int>(picture.rows.size()));
  SurfaceOwner surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, layout::kWidth, height));
  {
    ContextOwner cr(cairo_create(surface.get()));
    draw(cr.get(), picture);
    // A cairo context keeps its first error and ignores later drawing, so one check covers all of
    // draw. No file exists yet, and nothing has to be removed.
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
      *why = cairo_status_to_string(cairo_status(cr.get()));
      return false;
    }
  }
  // A hidden name beside the final one, in the same folder, so that the
  // rename is atomic.
  std::string temporary = folderOf(path) + "/." + nameOf(path) + ".XXXXXX";
  FileWriter writer;
  // mkstemp replaces the six X in place, so `temporary` then holds the real name for the rename or
  // the removal.
  writer.fd = ::mkstemp(temporary.data());
  if (writer.fd < 0) {
    *why = std::strerror(errno);
    return false;
  }
  ::fchmod(writer.fd, 0644);
  const cairo_status_t status =
      cairo_surface_write_to_png_stream(surface.get(), writeBytes, &writer);
  bool ok = status == CAIRO_STATUS_SUCCESS && writer.error == 0;
  // The data should reach the disk before the name does, or a crash could leave an incomplete
  // picture under it. EINVAL means that this kind of file cannot be synced, and is let pass.
  if (ok && ::fsync(writer.fd) != 0 && errno != EINVAL) {
    writer.error = errno;
    ok = false;
  }
  // Closes in every case, but records its own error only if nothing failed earlier, so that the
  // first reason is the one reported.
  if (::close(writer.fd) != 0 && ok) {
    writer.error = errno;
    ok = false;
  }
  if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
    writer.error = errno;
    ok = false;
  }
  // The reason comes from the saved error, because unlink may change errno. If that is 0, cairo
  // itself failed and its status gives the text.
  if (!ok) {
    ::unlink(temporary.c_str());
    *why = writer.error != 0 ? std::strerror(writer.error) : cairo_status_to_string(status);
  }
  return ok;
}

}  // namespace varnolt
