#pragma once
// The server of varn-serve: binds the address, serves the page and its JSON interface until a
// stop signal, then stops the runs and ends.
#include "serve/serve_options.hpp"

namespace serve {

// Serves until stopped; the exit status: 0 after a stop signal, 1 when the server cannot start
// or ends on its own.
int serve_until_stopped(const ServeOptions& options);

}  // namespace serve
