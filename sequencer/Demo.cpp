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

void RunDemo() {
  StartMenu();
  PrepareBlockScreen();
  GuyScene();
  BoxDanceScene();
  SkullScene();
  CreditsRainScene();
  TextScene();
  EndScreen();
  EndProgram();
}
