// Temporary: replaced by the start-up and the window.
#include <cstdio>

#include "src/app/run.h"

namespace valmora::app {
int run(int, char**) { std::puts("valmora: ainda sem janela"); return 0; }
int run_serve(int, char**) { std::puts("valmora: ainda sem servidor"); return 0; }
}  // namespace valmora::app
