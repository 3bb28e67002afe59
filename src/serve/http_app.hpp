#pragma once
// The web page and its JSON interface on an HTTP server (cpp-httplib): the parameters of the
// form, the file the form makes, the runs and their files. Every request is checked for the
// access token when the server has one, and for a loopback Host when it has none.
#include <string>

namespace httplib {
class Server;
}

namespace serve {

class RunQueue;

// The largest file a request may bring (a parameter, site or limits file), as varn-report caps them.
std::size_t upload_cap();

// Puts the page and the interface on `server`. `token` empty: no token asked for.
void install_routes(httplib::Server& server, RunQueue& runs, const std::string& token);

// A fresh random access token (32 hex digits); empty when the system gives no random bytes.
std::string new_token();

}  // namespace serve
