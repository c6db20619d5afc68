// JsonContainer against raw RapidJSON on the same generated ~10 MB document:
// parsing into the same document type, and compact text output.

#include "lib/stoutkit/json_container/json_container.hpp"

#include <benchmark/benchmark.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using stoutkit::json_container::json_document;
using stoutkit::json_container::JsonContainer;

namespace {

using string_buffer = rapidjson::GenericStringBuffer<rapidjson::UTF8<char>, rapidjson::CrtAllocator>;
using compact_writer = rapidjson::Writer<string_buffer, rapidjson::UTF8<char>, rapidjson::UTF8<char>,
                                         rapidjson::CrtAllocator, rapidjson::kWriteNoFlags>;

// A job-service-like reply: an array of node reports with nested objects, arrays,
// strings needing escapes, integers, doubles, booleans and nulls. Deterministic.
const std::string& document_text()
{
    // The text is built once on the first call and cached in a static, so every benchmark reads
    // the same text and generation stays outside the timed loops.
    static const std::string text = [] {
        std::uint64_t state = 0x9E3779B97F4A7C15ull;
        auto next = [&state] {
            // A 64-bit linear congruential step with a fixed seed; returning the top 31 bits makes
            // the document identical on every run.
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            return state >> 33;
        };
        std::string out = "{\"items\":[";
        // Items are appended until the text reaches 10 MiB (10485760 bytes), so the last item may
        // push it slightly past that size.
        for (int i = 0; out.size() < 10u * 1024u * 1024u; ++i) {
            // A comma goes before every item except the first.
            if (i) {
                out += ',';
            }
            // The stdout field is a run of 0 to 63 "x" characters, so item lengths vary.
            out += "{\"id\":\"https://vandrel.example.com:8143/vandrel/v1/jobs/" + std::to_string(next() % 100000) +
                   "\",\"name\":\"node-" + std::to_string(i) + ".example.com\",\"state\":\"" +
                   (next() % 3 ? "finished" : "failed") + "\",\"count\":" + std::to_string(next() % 1000000) +
                   ",\"duration\":" + std::to_string(next() % 100000) + "." + std::to_string(next() % 1000) +
                   ",\"noop\":" + (next() % 2 ? "true" : "false") + ",\"owner\":null" +
                   ",\"message\":\"line one\\nline \\\"two\\\"\\twith tab \\u00e9\"" +
                   ",\"tags\":[\"web\",\"db\"," + std::to_string(next() % 100) + "]" +
                   ",\"result\":{\"status\":\"ok\",\"exit\":0,\"output\":{\"stdout\":\"" +
                   std::string(next() % 64, 'x') + "\"}}}";
        }
        out += "]}";
        return out;
    }();
    return text;
}

void ParseRawRapidJson(benchmark::State& state)
{
    const std::string& text = document_text();
    for (auto _ : state) {
        json_document document;
        document.Parse<rapidjson::kParseNoFlags>(text.c_str());
        if (document.HasParseError()) {
            state.SkipWithError("parse failed");
        }
        // Keeps the parsed document observable so the parse cannot be optimised away.
        benchmark::DoNotOptimize(document);
    }
    // Throughput is counted in input bytes, which are the same for both parse benchmarks, so their
    // rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void ParseJsonContainer(benchmark::State& state)
{
    const std::string& text = document_text();
    for (auto _ : state) {
        // Both construction and destruction of the container fall inside each timed iteration.
        const JsonContainer json(text);
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void WriteRawRapidJson(benchmark::State& state)
{
    json_document document;
    // The document is parsed once outside the loop, so only the writing is timed.
    document.Parse<rapidjson::kParseNoFlags>(document_text().c_str());
    size_t size = 0;
    for (auto _ : state) {
        // A fresh buffer per iteration puts its growth and allocation in the timing, as the string
        // returned by toString does in WriteJsonContainer.
        string_buffer buffer;
        compact_writer writer(buffer);
        document.Accept(writer);
        // The document never changes, so the size of the last output stands for every iteration.
        size = buffer.GetSize();
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void WriteJsonContainer(benchmark::State& state)
{
    const JsonContainer json(document_text());
    size_t size = 0;
    for (auto _ : state) {
        const std::string text = json.toString();
        size = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// On a shared machine the fastest repetition is the least disturbed one.
double fastest(const std::vector<double>& times)
{
    return *std::min_element(times.begin(), times.end());
}

}  // namespace

// The extra "min" statistic appears only when repetitions are requested, next to mean, median and
// standard deviation.
BENCHMARK(ParseRawRapidJson)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(ParseJsonContainer)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(WriteRawRapidJson)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(WriteJsonContainer)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

BENCHMARK_MAIN();
