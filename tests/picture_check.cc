// Reads a listening picture back and checks it: its size, and that each mark
// of the heard keying's bars lies under a bright run of the strip above it,
// both edges within one dot (the shortest bar). Prints what it found; exit 0
// when it holds, 1 when not, 2 when the file is no picture.
//   picture_check FILE.png
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/picture/picture.h"

namespace {

namespace layout = varnolt::picture_layout;

struct Run {
  int from, to;  // columns, to excluded
};

std::vector<Run> runsOf(const std::vector<bool>& on) {
  std::vector<Run> runs;
  for (int x = 0; x < static_cast<int>(on.size());) {
    if (!on[static_cast<std::size_t>(x)]) {
      ++x;
      continue;
    }
    int end = x;
    while (end < static_cast<int>(on.size()) && on[static_cast<std::size_t>(end)]) ++end;
    runs.push_back({x, end});
    x = end;
  }
  return runs;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: picture_check FILE.png\n", stderr);
    return 2;
  }
  cairo_surface_t* surface = cairo_image_surface_create_from_png(argv[1]);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "%s: %s\n", argv[1], cairo_status_to_string(cairo_surface_status(surface)));
    return 2;
  }
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  std::printf("size %dx%d\n", width, height);
  if (width != layout::kWidth || (height != layout::height(1) && height != layout::height(2))) {
    std::printf("FAIL: not a picture's size\n");
    return 1;
  }
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const auto brightness = [&](int x, int y) {
    const auto pixel = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
    return static_cast<int>((pixel >> 16 & 255) + (pixel >> 8 & 255) + (pixel & 255));
  };

  // The strip's loudest cell in each column, and the columns louder than
  // halfway between its quiet and loud columns.
  std::vector<int> loudest(layout::kStripColumns, 0);
  for (int c = 0; c < layout::kStripColumns; ++c)
    for (int r = 0; r < layout::kStripRows; ++r)
      loudest[static_cast<std::size_t>(c)] =
          std::max(loudest[static_cast<std::size_t>(c)],
                   brightness(layout::kLeft + c, layout::kStripTop + r));
  std::vector<int> sorted = loudest;
  std::sort(sorted.begin(), sorted.end());
  const int threshold = (sorted[sorted.size() / 10] + sorted[sorted.size() * 9 / 10]) / 2;
  std::vector<bool> bright, bar;
  const int barRow = layout::barsTop(0) + layout::kBarsHeight / 2;
  for (int c = 0; c < layout::kStripColumns; ++c) {
    bright.push_back(loudest[static_cast<std::size_t>(c)] > threshold);
    bar.push_back(brightness(layout::kLeft + c, barRow) > 3 * 128);
  }
  const std::vector<Run> strip = runsOf(bright);
  std::vector<Run> bars = runsOf(bar);
  // Marks cut by the picture's edges have no whole run to compare with.
  std::erase_if(bars, [](const Run& r) { return r.from == 0 || r.to == layout::kStripColumns; });
  if (bars.size() < 3) {
    std::printf("FAIL: %zu whole marks in the bars\n", bars.size());
    return 1;
  }
  int dot = layout::kStripColumns;
  for (const Run& r : bars) dot = std::min(dot, r.to - r.from);
  std::printf("%zu marks, %zu bright runs, one dot %d px\n", bars.size(), strip.size(), dot);
  int misses = 0;
  for (const Run& r : bars) {
    const auto match = std::find_if(strip.begin(), strip.end(), [&](const Run& s) {
      return std::abs(s.from - r.from) <= dot + 1 && std::abs(s.to - r.to) <= dot + 1;
    });
    if (match == strip.end()) {
      std::printf("FAIL: mark %d-%d has no bright run within a dot of it\n", r.from, r.to);
      ++misses;
    }
  }
  cairo_surface_destroy(surface);
  if (misses > 0) return 1;
  std::printf("ok: every mark under a bright run\n");
  return 0;
}
