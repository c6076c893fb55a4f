// EncodeText and DecodeText on lines of about 60 KB, the longest a .txt line
// gets; DecodeText beside the simple one-pass decoder and the literal sweep.
#include <benchmark/benchmark.h>

#include "decode_sweep.h"
#include "inputs.h"
#include "simple_decode.h"
#include "tbl/codec.h"

namespace strforge::bench {
namespace {

constexpr size_t kLine = 60 * 1024;

const std::string& Line(int kind) {
  static const std::string lines[] = {
      EscapeFreeLine(kLine),
      TypicalLine(kLine),
      EscapeDenseLine(kLine, false),
      EscapeDenseLine(kLine, true),
  };
  return lines[kind];
}

const char* const kLineNames[] = {"escape_free", "typical", "escape_dense_control",
                                  "escape_dense_all"};

template <typename Decoder>
void RunDecoder(benchmark::State& state, Decoder decode) {
  const std::string& line = Line(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(decode(line));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
  state.SetLabel(kLineNames[state.range(0)]);
}

void BM_DecodeText(benchmark::State& state) {
  RunDecoder(state, [](const std::string& s) { return DecodeText(s); });
}
void BM_SimpleDecode(benchmark::State& state) {
  RunDecoder(state, [](const std::string& s) { return SimpleDecode(s); });
}
void BM_DecodeSweepLiteral(benchmark::State& state) {
  RunDecoder(state, [](const std::string& s) { return DecodeSweepLiteral(s); });
}
BENCHMARK(BM_DecodeText)->DenseRange(0, 3);
BENCHMARK(BM_SimpleDecode)->DenseRange(0, 3);
// Quadratic: a few hundred milliseconds a call on the escape-dense lines.
BENCHMARK(BM_DecodeSweepLiteral)->DenseRange(2, 3)->Unit(benchmark::kMillisecond);

void BM_EncodeText(benchmark::State& state) {
  const std::vector<std::string> entries = TypicalEntries(5, kLine);
  std::string all;
  for (const std::string& entry : entries) all += entry;
  for (auto _ : state) benchmark::DoNotOptimize(EncodeText(all));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * all.size()));
}
BENCHMARK(BM_EncodeText);

// The same sequence in entry-sized pieces, as SaveTxt calls it.
void BM_EncodeTextEntries(benchmark::State& state) {
  const std::vector<std::string> entries = TypicalEntries(5, kLine);
  size_t bytes = 0;
  for (const std::string& entry : entries) bytes += entry.size();
  std::string out;
  for (auto _ : state) {
    out.clear();
    for (const std::string& entry : entries) EncodeTextTo(entry, &out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_EncodeTextEntries);

}  // namespace
}  // namespace strforge::bench
