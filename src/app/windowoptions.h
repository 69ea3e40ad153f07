#pragma once

// Whether an argument is one of the toolkit's own options ("-platform offscreen",
// "-style=fusion", ...), which still mean "start the window". The program asks it
// before anything of the toolkit is loaded.
bool isWindowOption(const char* arg);
