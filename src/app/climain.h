#pragma once

// The command line without a window. It lives in a module of its own (tobrin-cli.so)
// that `main` opens only when it was given arguments, so that `tobrin --version` starts
// without loading the toolkit at all. handled is set to 0 when the arguments ask for
// the window after all (the toolkit's own window options).
extern "C" int tobrin_cli_main(int argc, char** argv, int* handled);
