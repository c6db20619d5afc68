#pragma once

// The local HTTPS test service (tests/service/server.py) for GoogleTest tests.
//
//     tarvik::test::LocalService service({"generic"});
//     stoutkit::curl::client client;
//     client.set_ca_cert(service.ca_file());
//     auto reply = client.get(stoutkit::curl::request(service.url() + "/echo"));
//     std::vector<std::string> log = service.request_log();
//
// The constructor starts `python3 tests/service/server.py` with the given route modules
// (and a scenario, when one is given) in a fresh temporary folder and returns once the
// service listens (it polls the port file; no fixed sleep). The test CA and the server
// certificate are made at test time: under ctest (TARVIK_BINARY_DIR set) once per build
// folder and day, otherwise in the temporary folder. The destructor stops the service with
// SIGTERM and removes the folder. The service also stops by itself when the test process
// ends.
//
// The source tree is found through the TARVIK_SOURCE_DIR environment variable (ctest sets
// it), else through the path compiled into this library.
//
// Not copyable or movable: one object owns one running service.

#include <string>
#include <sys/types.h>
#include <vector>

namespace tarvik::test {

class LocalService {
public:
    // Starts the service with the route modules (names of Python modules in
    // tests/service/, e.g. "generic", "vandrel", "access") and, when scenario_json is not
    // empty, that scenario (a JSON object as text). Throws std::runtime_error, with the
    // server's output, when it does not come up.
    explicit LocalService(std::vector<std::string> modules = {"generic"},
                          const std::string& scenario_json = {});
    ~LocalService();

    LocalService(const LocalService&) = delete;
    LocalService& operator=(const LocalService&) = delete;

    // "https://127.0.0.1:PORT", without a trailing slash.
    const std::string& url() const { return url_; }
    int port() const { return port_; }
    // The test CA's certificate (PEM), to pass to the client as its CA file.
    const std::string& ca_file() const { return ca_file_; }
    // The temporary folder of this instance (removed by the destructor).
    const std::string& directory() const { return directory_; }

    // Replaces the scenario (a JSON object as text) through POST /__control/scenario;
    // the modules' state is emptied. Throws std::runtime_error when it is refused.
    void load_scenario(const std::string& json_text) const;

    // The request log so far: one JSON object per request, as raw text lines, in the
    // order the requests arrived. Control requests are not logged.
    std::vector<std::string> request_log() const;

    // What the server wrote to its standard output and error (for failure messages).
    std::string server_output() const;

private:
    void stop() noexcept;

    std::string directory_;
    std::string ca_file_;
    std::string log_file_;
    std::string output_file_;
    std::string url_;
    int port_ = 0;
    pid_t pid_ = -1;
};

} // namespace tarvik::test
