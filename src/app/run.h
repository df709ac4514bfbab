#pragma once
// The two ways the program runs. Both perform the same start-up (setup step) and exit step.

namespace valmora::app {

// The desktop window (GTK + WebKitGTK). Returns the process exit code.
int run(int argc, char** argv);

// The loopback host: `valmora --serve [--port N]`. Returns the process exit code.
int run_serve(int argc, char** argv);

}  // namespace valmora::app
