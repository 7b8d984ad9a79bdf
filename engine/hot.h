// The mark of the search's hot path.
#pragma once

// Marks a function of the search's hot path: the node functions and what every node calls.
// The compiler places all of them together (section .text.hot), so that they share the
// instruction cache instead of evicting one another wherever the linker happens to put them;
// one thread searches about 3 % faster so (bench/README.md). The modern search, not the
// default, is left unmarked so that its code does not dilute the default one's.
#define ENGINE_HOT __attribute__((hot))
