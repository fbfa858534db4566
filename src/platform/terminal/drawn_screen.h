// What a render of the terminal is drawn from, and a copy of it as last drawn,
// so that presenting what is already shown (before every element of a sound,
// several times a second) costs a comparison instead of a redraw.
//
// A copy rather than a change count kept by the model: the model is a plain
// record written through at() from many places, and one write that forgot to
// count would leave the terminal showing a stale screen.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/screen.h"

namespace varnolt {

// Everything a render's picture depends on; the colours the terminal offers
// are settled at start-up.
struct RenderInputs {
  const Screen* model = nullptr;  // none before the first present
  bool noticeShown = false;
  std::string_view notice;  // the notice line, drawn while shown
  int lines = 0;            // the terminal's size
  int columns = 0;
};

class DrawnScreen {
 public:
  // Whether a render of `inputs` would draw just what the last one did.
  bool shows(const RenderInputs& inputs) const {
    if (!drawn_ || inputs.lines != lines_ || inputs.columns != columns_ ||
        inputs.noticeShown != noticeShown_ || (inputs.noticeShown && inputs.notice != notice_) ||
        (inputs.model != nullptr) != model_.has_value())
      return false;
    if (inputs.model == nullptr) return true;
    const Screen& now = *inputs.model;
    // The colour in force is not drawn.
    return now.cursorVisible == model_->cursorVisible && now.row == model_->row &&
           now.col == model_->col && now.cells == model_->cells;
  }

  void remember(const RenderInputs& inputs) {
    drawn_ = true;
    model_.reset();
    if (inputs.model != nullptr) model_ = *inputs.model;
    noticeShown_ = inputs.noticeShown;
    notice_ = inputs.noticeShown ? inputs.notice : std::string_view();
    lines_ = inputs.lines;
    columns_ = inputs.columns;
  }

 private:
  bool drawn_ = false;
  std::optional<Screen> model_;
  bool noticeShown_ = false;
  std::string notice_;
  int lines_ = 0;
  int columns_ = 0;
};

}  // namespace varnolt
