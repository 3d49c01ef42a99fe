// The question the demo opens with: "2" plays the scenes, "1" skips them.
#pragma once

// Returns after the key "2"; after "1" it waits 50 seconds, shows the end screen and ends the
// program itself.
void StartMenu();
