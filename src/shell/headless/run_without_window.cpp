// The program built without the window (VALMORA_SHELL off): `valmora` starts the loopback host,
// whose address can be opened in a browser.
#include <cstdio>

#include "src/app/run.h"

namespace valmora::app {

int run(int argc, char** argv) {
  std::fputs("[valmora] compilado sem janela: iniciando o servidor local\n", stderr);
  return run_serve(argc, argv);
}

}  // namespace valmora::app
