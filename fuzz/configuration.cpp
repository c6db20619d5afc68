// The configuration files: the same text read as the programs' configuration file (the
// options merged into a Configuration) and as an access configuration file of
// libtarvik-access (parsed, checked for unknown keys, merged and printed).

#include "fuzz/fuzz_support.hpp"

#include "access/tarvik_access.hpp"
#include "lib/src/client_error.hpp"
#include "lib/src/configuration.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using stoutkit::json_container::JsonContainer;

void programConfiguration(const JsonContainer& document)
{
    DeployerClient::Configuration cfg;
    const DeployerClient::Configuration defaults;
    try {
        cfg.merge_config(document);
    } catch (const DeployerClient::config_exception&) {
        return;
    } catch (const stoutkit::json_container::data_error&) {
        // A number the option's type cannot hold.
        return;
    }
    // Without an option of its own, a setting keeps its default.
    const auto options = document.get<JsonContainer>("options");
    if (!options.includes("color")) {
        TARVIK_FUZZ_CHECK(cfg.color == defaults.color);
    }
    if (!options.includes("concurrency")) {
        TARVIK_FUZZ_CHECK(cfg.concurrency == defaults.concurrency);
    }
}

void accessConfiguration(const std::string& text, const JsonContainer* document)
{
    namespace config = tarvik_access::config;
    if (document != nullptr) {
        const auto unknown = config::invalid_config_keys(*document);
        TARVIK_FUZZ_CHECK(config::is_valid_as_config(*document) == unknown.empty());
        for (const auto& key : unknown) {
            TARVIK_FUZZ_CHECK(document->includes(key));
        }
    }

    config::config parsed;
    try {
        parsed = config::parse_config(text);
    } catch (const stoutkit::json_container::data_error&) {
        return;
    }
    TARVIK_FUZZ_CHECK(document != nullptr);

    config::config merged = config::default_config;
    merged.merge(parsed);
    if (!parsed.service_url.empty()) {
        TARVIK_FUZZ_CHECK(merged.service_url == parsed.service_url);
    }
    config::config unchanged = parsed;
    unchanged.merge(config::config());
    TARVIK_FUZZ_CHECK(unchanged.pretty_print() == parsed.pretty_print());
    TARVIK_FUZZ_CHECK(parsed.pretty_print().compare(0, 12, "token-file: ") == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = tarvik_fuzz::text(data, size);
    try {
        const JsonContainer document(text);
        programConfiguration(document);
        accessConfiguration(text, &document);
    } catch (const stoutkit::json_container::data_parse_error&) {
        accessConfiguration(text, nullptr);
    }
    return 0;
}
