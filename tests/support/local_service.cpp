/*
 * Runs the Python test server as a child process and gives tests its address, its CA file and its
 * request log. The constructor makes a fresh temporary folder, spawns the server with its output
 * sent to a file there, and polls until the server writes its port; only after that are url_,
 * port_ and the control route usable. load_scenario posts to that route through libcurl, and
 * request_log and server_output read files the server writes into the folder. stop ends the child
 * and deletes the folder, so the destructor must run after every other call.
 */
#include "tests/support/local_service.hpp"

#include <curl/curl.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Passed to posix_spawnp so that the server inherits this process's environment, including PATH
// (used to find the interpreter) and the TARVIK_* variables.
extern char** environ;

#ifndef TARVIK_TEST_SOURCE_DIR
// Fallbacks used only when the build does not define these paths.
#define TARVIK_TEST_SOURCE_DIR "."
#endif
#ifndef TARVIK_TEST_PYTHON
#define TARVIK_TEST_PYTHON "python3"
#endif

namespace tarvik::test {

namespace {

namespace fs = std::filesystem;

// The environment variable wins over the compiled path; an empty value counts as unset.
std::string source_dir()
{
    const char* dir = std::getenv("TARVIK_SOURCE_DIR");
    return dir && *dir ? dir : TARVIK_TEST_SOURCE_DIR;
}

// Under ctest the services of one build share one certificate set per UTC day (see
// tests/service/certs.py), which saves making a set for every test.
std::optional<std::string> shared_cert_dir()
{
    // Unset or empty means no shared set, and the constructor then puts the certificates in the
    // instance's own folder.
    const char* binary_dir = std::getenv("TARVIK_BINARY_DIR");
    if (!binary_dir || !*binary_dir) {
        return std::nullopt;
    }
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // "%Y-%m-%d" gives ten characters plus the terminator, well inside 16; the result is "<binary
    // dir>/test-certs/<UTC day>".
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &utc);
    return std::string(binary_dir) + "/test-certs/" + day;
}

std::string make_temp_dir()
{
    // mkdtemp replaces the trailing six X characters in place, so the pattern must end with them
    // and be writable, which pattern.data() is.
    fs::path base = fs::temp_directory_path() / "tarvik-service-XXXXXX";
    std::string pattern = base.string();
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot create a temporary folder for the local service");
    }
    return pattern;
}

std::string read_file(const std::string& path)
{
    // A file that cannot be opened yet gives an empty string rather than an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// libcurl write callback: returning the whole size tells libcurl every byte was taken; any other
// value would abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

} // namespace

LocalService::LocalService(std::vector<std::string> modules, const std::string& scenario_json)
    : directory_(make_temp_dir())
{
    const std::string cert_dir = shared_cert_dir().value_or(directory_ + "/certs");
    ca_file_ = cert_dir + "/ca.pem";
    log_file_ = directory_ + "/requests.log";
    output_file_ = directory_ + "/server.out";
    const std::string port_file = directory_ + "/port";

    std::vector<std::string> args = {TARVIK_TEST_PYTHON,
                                     source_dir() + "/tests/service/server.py",
                                     "--cert-dir", cert_dir,
                                     "--port-file", port_file,
                                     "--log", log_file_};
    // The scenario goes to the server as a file path, not on the command line.
    if (!scenario_json.empty()) {
        const std::string scenario_file = directory_ + "/scenario.json";
        std::ofstream(scenario_file, std::ios::binary) << scenario_json;
        args.insert(args.end(), {"--scenario", scenario_file});
    }
    for (const auto& module : modules) {
        args.insert(args.end(), {"--module", module});
    }
    // The pointers point into args, which stays alive until posix_spawnp has returned.
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    // posix_spawnp needs a null pointer to end argv.
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in order: stdin is /dev/null, stdout opens the truncated output file, and
    // only then is stderr pointed at it, so server_output holds both streams.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_file_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // posix_spawnp returns its error number instead of setting errno, hence strerror(spawned).
    const int spawned = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // No child exists, so pid_ becomes -1; the folder is removed here because a destructor never
    // runs for a constructor that throws.
    if (spawned != 0) {
        pid_ = -1;
        fs::remove_all(directory_);
        throw std::runtime_error(std::string("cannot start the local service: ") +
                                 std::strerror(spawned));
    }

    // Up to 30 seconds in 10 ms steps, ending early if the child exits.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (true) {
        std::ifstream in(port_file);
        if (in >> port_) {
            break;
        }
        int status = 0;
        // WNOHANG returns the pid only when the child has ended, and that call reaps it, so pid_
        // is cleared and stop() will not signal a pid that may be reused.
        const bool ended = waitpid(pid_, &status, WNOHANG) == pid_;
        if (ended || std::chrono::steady_clock::now() > deadline) {
            if (ended) {
                pid_ = -1;
            }
            // Read before stop(), which deletes the folder holding the output.
            const std::string output = server_output();
            stop();
            throw std::runtime_error(
                std::string(ended ? "the local service ended at start-up:\n"
                                  : "the local service did not start in time:\n") +
                output);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    url_ = "https://127.0.0.1:" + std::to_string(port_);
}

LocalService::~LocalService()
{
    stop();
}

// SIGTERM first, then up to 10 seconds of polling before SIGKILL and a blocking wait; a waitpid
// error (-1) also ends the loop. Nothing here throws, and a second call only retries removing the
// folder.
void LocalService::stop() noexcept
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid_ = -1;
    }
    if (!directory_.empty()) {
        std::error_code ignored;
        fs::remove_all(directory_, ignored);
    }
}

void LocalService::load_scenario(const std::string& json_text) const
{
    // The headers list and the handle are freed before either check, so the throws leak nothing.
    CURL* curl = curl_easy_init();
    if (!curl) {
        throw std::runtime_error("load_scenario: curl_easy_init failed");
    }
    const std::string url = url_ + "/__control/scenario";
    std::string reply;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file_.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, json_text.c_str());
    // The size is given explicitly, so libcurl does not have to measure the body with strlen.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(json_text.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    // The status stays 0 when no response arrived; a transport error is reported before the status
    // check.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK) {
        throw std::runtime_error(std::string("load_scenario: ") + curl_easy_strerror(result));
    }
    if (status != 200) {
        throw std::runtime_error("load_scenario: status " + std::to_string(status) + ": " + reply);
    }
}

std::vector<std::string> LocalService::request_log() const
{
    std::vector<std::string> lines;
    const std::string text = read_file(log_file_);
    // A line still being written (no line feed yet) is left for the next call.
    size_t start = 0;
    // Empty lines are skipped, and text after the last line feed is not returned; for "a\n\nb" the
    // result is {"a"}.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        if (end > start) {
            lines.push_back(text.substr(start, end - start));
        }
    }
    return lines;
}

std::string LocalService::server_output() const
{
    return read_file(output_file_);
}

} // namespace tarvik::test
