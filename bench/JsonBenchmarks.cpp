#include "Benchmarks.h"
#include "SampleReplies.h"

#include "api/JsonValue.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <tuple>

namespace {

void parseQuilba(benchmark::State& state, const QByteArray& bytes)
{
    QString error;
    if (!parseJson(bytes, &error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        std::optional<JsonValue> value = parseJson(bytes);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void parseRapidJson(benchmark::State& state, const QByteArray& bytes)
{
    const auto size = static_cast<std::size_t>(bytes.size());
    if (rapidjson::Document().Parse(bytes.constData(), size).HasParseError()) {
        state.SkipWithError("RapidJSON refuse le document");
        return;
    }
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse(bytes.constData(), size);
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

} // namespace

void registerJsonBenchmarks()
{
    // The same bytes for both readers of a pair; built once and kept for the whole run.
    static const QByteArray member = SampleReplies::memberWithEvents(500);
    static const QByteArray list = SampleReplies::memberList(10000);
    // The best of three runs of each: the machine's other work weighs on none of them alone.
    using Reader = void (*)(benchmark::State&, const QByteArray&);
    const std::tuple<const char*, Reader, const QByteArray*> runs[] = {
        {names::memberQuilba, parseQuilba, &member},
        {names::memberRapidjson, parseRapidJson, &member},
        {names::listQuilba, parseQuilba, &list},
        {names::listRapidjson, parseRapidJson, &list},
    };
    for (const auto& [name, reader, bytes] : runs)
        benchmark::RegisterBenchmark(name, reader, *bytes)->Repetitions(3)->Unit(benchmark::kMicrosecond);
}
