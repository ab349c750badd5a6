// MPEG audio decoding: the conformance streams of each layer decoded whole by our decoder, beside
// libmpg123 decoding the same bytes to the same 16-bit output in the same run. The ratio per layer,
// our CPU time over the library's, is printed at the end.

#include <benchmark/benchmark.h>

#include <mpg123.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "audio/mpeg/MpegDecoder.h"
#include "bench/BenchTimes.h"
#include "audio/mpeg/MpegSynthesis.h"

namespace {

// Four conformance streams per layer; the null in each row's fifth slot ends the walk in
// LoadLayer.
const char* const kLayerFiles[3][5] = {
    {"l1-fl1", "l1-fl2", "l1-fl3", "l1-fl4", nullptr},
    {"l2-fl10", "l2-fl11", "l2-fl12", "l2-fl13", nullptr},
    {"l3-compl", "l3-he_44khz", "l3-si", "l3-si_block", nullptr},
};

// Reads every stream of one layer whole into memory; layer must be 1 to 3, as it indexes
// kLayerFiles[layer - 1]. A single missing file empties the whole result, even after earlier files
// were read, and callers take the empty vector as missing material.
std::vector<std::string> LoadLayer(int layer)
{
    std::vector<std::string> files;
    for (const char* const* name = kLayerFiles[layer - 1]; *name; ++name) {
        std::string file = BRK_TESTDATA_DIR;
        file += "/mp3/";
        file += *name;
        file += ".bit";
        std::ifstream in(file, std::ios::binary);
        if (!in)
            return {};
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files.push_back(bytes.str());
    }
    return files;
}

void BM_Ours(benchmark::State& state)
{
    const std::vector<std::string> files = LoadLayer(static_cast<int>(state.range(0)));
    if (files.empty()) {
        state.SkipWithError("shared test material not found");
        return;
    }
    // One decoder serves every file and every iteration; Open is called again for each file.
    auto decoder = std::make_unique<CMpegDecoder>();
    std::vector<char> out(1 << 16);
    long long samples = 0;
    for (auto _ : state) {
        for (const std::string& file : files) {
            CMpegMemoryInput input(file.data(), static_cast<int>(file.size()));
            int rate = 0;
            bool stereo = false;
            if (decoder->Open(&input, &rate, &stereo, true, 0, 0) != 0) {
                state.SkipWithError("open failed");
                return;
            }
            for (;;) {
                // Read fills up to the 64 KB buffer with 16-bit output, so got / 2 counts samples,
                // each channel's sample counted separately: a full buffer of 65536 bytes adds
                // 32768.
                const int got = decoder->Read(out.data(), static_cast<int>(out.size()));
                samples += got / 2;
                // Only a Read that fills less than the whole buffer ends a file's loop.
                if (got < static_cast<int>(out.size()))
                    break;
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    // kIsRate divides the total by the run's time, giving millions of samples per second.
    state.counters["Msample/s"] = benchmark::Counter(static_cast<double>(samples) / 1e6, benchmark::Counter::kIsRate);
}

// The same on the plain SSE2 path of the synthesis, as on a processor without AVX2.
void BM_OursSse2(benchmark::State& state)
{
    // The previous setting, as returned here, is restored after the run so that later benchmarks
    // keep the wide path.
    const bool wide = mpeg::UseWideSynthesis(false);
    BM_Ours(state);
    mpeg::UseWideSynthesis(wide);
}

void BM_Mpg123(benchmark::State& state)
{
    const std::vector<std::string> files = LoadLayer(static_cast<int>(state.range(0)));
    if (files.empty()) {
        state.SkipWithError("shared test material not found");
        return;
    }
    int error = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (!handle) {
        state.SkipWithError("mpg123_new failed");
        return;
    }
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // All output formats are cleared, then every rate the library supports is allowed only as
    // signed 16-bit mono or stereo, the same output our decoder gives.
    mpg123_format_none(handle);
    const long* rates = nullptr;
    std::size_t count = 0;
    mpg123_rates(&rates, &count);
    for (std::size_t i = 0; i < count; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    std::vector<unsigned char> out(1 << 16);
    long long samples = 0;
    for (auto _ : state) {
        for (const std::string& file : files) {
            // Reopening the feed for each file starts it fresh; the whole file goes in with the
            // first decode call, and later calls with no input drain decoded output until the code
            // is neither OK nor NEW_FORMAT.
            mpg123_open_feed(handle);
            std::size_t done = 0;
            int rc = mpg123_decode(handle, reinterpret_cast<const unsigned char*>(file.data()), file.size(), out.data(),
                                   out.size(), &done);
            // done is in bytes, so halving it counts 16-bit samples as BM_Ours does.
            samples += static_cast<long long>(done / 2);
            while (rc == MPG123_OK || rc == MPG123_NEW_FORMAT) {
                rc = mpg123_decode(handle, nullptr, 0, out.data(), out.size(), &done);
                samples += static_cast<long long>(done / 2);
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    mpg123_delete(handle);
    state.counters["Msample/s"] = benchmark::Counter(static_cast<double>(samples) / 1e6, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Ours)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursSse2)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mpg123)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return brkbench::RunAndPrintRatios(argc, argv, [](const brkbench::TimeKeepingReporter& times) {
        for (int layer = 1; layer <= 3; ++layer) {
            const brkbench::RunTimes* ours = times.Find("BM_Ours/" + std::to_string(layer));
            const brkbench::RunTimes* theirs = times.Find("BM_Mpg123/" + std::to_string(layer));
            // A layer is left out when either run was not recorded or the library's CPU time is
            // not positive, which would make the ratio meaningless.
            if (ours == nullptr || theirs == nullptr || theirs->cpu <= 0)
                continue;
            std::printf("Layer %d: our time / libmpg123's = %.2f (%.3f ms against %.3f ms)\n", layer,
                        ours->cpu / theirs->cpu, ours->cpu, theirs->cpu);
            // The SSE2 line is printed only for layers where that run was recorded, against the
            // same library time.
            if (const brkbench::RunTimes* plain = times.Find("BM_OursSse2/" + std::to_string(layer)))
                std::printf("Layer %d, SSE2 synthesis only: our time / libmpg123's = %.2f\n", layer,
                            plain->cpu / theirs->cpu);
        }
    });
}
