// Entry point: the window by default, or the loopback host with --serve.
#include <cstring>

#include "src/app/run.h"
#include "src/app/startup.h"

int main(int argc, char** argv) {
  valmora::app::tune_allocator();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--serve") == 0) return valmora::app::run_serve(argc, argv);
  }
  return valmora::app::run(argc, argv);
}
