// The closing text screen: the production's title, the group and a remark, for up to ten seconds.
#pragma once

// Always returns: after ten seconds, or at once when a key is pressed (the key is used up).
void EndScreen();
