// The demo's main sequence: the start menu, the six scenes and the end screen, once each; or, for
// a screensaver or a demo host, the scenes without the question, and again and again.
#pragma once

// How a run begins: with the question, or with the scenes at once, as after its "2".
enum class DemoStart { Ask, Play };

// How often the scenes play: once, then the end screen; or from the guy again after every text
// card, until a key stops them as it stops the pictures of any run.
enum class DemoRepeat { Once, Loop };

// The demo as it always was: the question, the scenes once, the end screen.
[[noreturn]] void RunDemo();

[[noreturn]] void RunDemoAs(DemoStart start, DemoRepeat repeat);
