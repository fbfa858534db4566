// Shows the screen before every play request: a request may wait for the
// sound before it, and what was printed must be on the terminal by then.
#pragma once

#include "console/console.h"
#include "console/seam.h"

namespace varnolt {

class PresentingTonePlayer final : public TonePlayer {
 public:
  PresentingTonePlayer(Console& console, TonePlayer& inner) : console_(console), inner_(inner) {}
  void playMusic(std::string_view music) override {
    console_.present();
    inner_.playMusic(music);
  }

 private:
  Console& console_;
  TonePlayer& inner_;
};

}  // namespace varnolt
