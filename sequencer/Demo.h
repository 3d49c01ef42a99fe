// The demo's main sequence: the start menu, the six scenes and the end screen, once each.
#pragma once

[[noreturn]] void RunDemo();
