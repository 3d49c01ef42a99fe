// The main sequence. Each step starts as soon as the one before returns, and none clears the
// screen or the buffer for the next: every scene takes over what the one before left.
#include "sequencer/Demo.h"

#include "console/CellBuffer.h"
#include "console/Console.h"
#include "scenes/BoxDance.h"
#include "scenes/CreditsRain.h"
#include "scenes/FrameScenes.h"
#include "sequencer/EndScreen.h"
#include "sequencer/StartMenu.h"

namespace {

// The scenes from the guy to the text card. The guy can follow the text card as he follows the
// black block screen: the text scene leaves full blocks in every cell, and he loads his pictures
// over whatever the buffer holds.
void PlayScenes() {
  GuyScene();
  BoxDanceScene();
  SkullScene();
  CreditsRainScene();
  TextScene();
}

}  // namespace

void RunDemo() { RunDemoAs(DemoStart::Ask, DemoRepeat::Once); }

void RunDemoAs(DemoStart start, DemoRepeat repeat) {
  if (start == DemoStart::Ask) {
    StartMenu();
  }
  PrepareBlockScreen();
  PlayScenes();
  // Looping, only a key ends the run, at a presentation or in the credits rain; a key in the text
  // scene's last pause, which the end screen would take, meets the guy's first presentation.
  while (repeat == DemoRepeat::Loop) {
    PlayScenes();
  }
  EndScreen();
  EndProgram();
}
