// Writes the seed corpora of the formats harnesses with our own writers, so
// the fuzzers start from files detkit itself produces.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "formats/csv_format.h"
#include "formats/n42_format.h"
#include "formats/result_data_format.h"
#include "formats/spe_format.h"

using namespace detkit;

namespace {

// Creates the parent directories first, so each harness's folder exists before the file is opened.
void put(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// These are the same two records as formatSeeds' a and b, but without a preset time. Record b
// keeps a negative count and no live or real time.
std::vector<SpectrumRecord> seeds()
{
    SpectrumRecord a;
    a.counts = {0, 3, 17, 250, 1024, 96, 5, 1, 0, 0, 0, 7};
    a.liveTime = 3590;
    a.realTime = 3600.5;
    a.start = DateTime{2024, 5, 1, 10, 20, 30};
    a.calibration = {0.5, 1.25, 0.001};
    a.title = "rice, \"east\" <field>";
    a.sampleId = "S-0042";
    SpectrumRecord b;
    b.counts = {5, -2, 0, 9};
    b.start = DateTime{2023, 12, 31, 23, 59, 59};
    return {a, b};
}

} // namespace

int main(int argc, char** argv)
{
    // With no argument, the corpus goes to fuzz/corpus relative to the working directory.
    const std::filesystem::path root = argc > 1 ? argv[1] : "fuzz/corpus";
    const auto records = seeds();
    // The background is a copy of the first record with the linear calibration 0 + 2x.
    SpectrumRecord background = records[0];
    background.measurementClass = MeasurementClass::background;
    background.calibration = {0, 2};
    const std::vector<SpectrumRecord> pair{records[0], background};
    // Each record is written once per format: seed0 and seed1 go into each folder named after its
    // harness.
    for (std::size_t i = 0; i < records.size(); ++i) {
        // A one-element span views the record in place for the encoders.
        const auto one = std::span(&records[i], 1);
        const std::string n = std::to_string(i);
        put(root / "formats_n42" / ("seed" + n + ".n42"), encodeN42(one, thisAnalyser()).bytes);
        put(root / "formats_spe" / ("seed" + n + ".spe"), encodeSpe(one).bytes);
        put(root / "formats_csv" / ("seed" + n + ".csv"), encodeCsv(one).bytes);
        put(root / "formats_resultdata" / ("seed" + n + ".xml"), encodeResultData(one).bytes);
    }
    // Only the N42 and ResultData folders get the sample and background pair.
    put(root / "formats_n42" / "pair.n42", encodeN42(pair, thisAnalyser()).bytes);
    put(root / "formats_resultdata" / "pair.xml", encodeResultData(pair).bytes);
    // Prints the root, so the run shows where the corpora went.
    std::printf("seed corpora written under %s\n", root.c_str());
    return 0;
}
