// The fuzz targets' seed corpora and every input that once failed a fuzzer,
// replayed through the fuzz targets' own code.

#include "FuzzTargets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputs(const std::string& target)
{
    std::vector<fs::path> files;
    for (const fs::path& folder : {fs::path(MERO3K_SOURCE_DIR) / "fuzz" / "corpus" / target,
                                   fs::path(MERO3K_SOURCE_DIR) / "tests" / "app" / "data" / "fuzz-regressions" / target}) {
        if (!fs::is_directory(folder))
            continue;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file())
                files.push_back(entry.path());
    }
    return files;
}

void replay(const std::string& target, void (*body)(const uint8_t*, size_t))
{
    const std::vector<fs::path> files = inputs(target);
    ASSERT_FALSE(files.empty()) << "no inputs for " << target;
    std::string current;
    fuzztargets::onFinding = [&current](const char* what) { ADD_FAILURE() << current << ": " << what; };
    for (const fs::path& file : files) {
        current = file.string();
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        body(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    fuzztargets::onFinding = [](const char*) { std::abort(); };
    UserInteraction::install(nullptr);
    Diagnostics::setSink({});
}

TEST(FuzzRegression, DocumentReaderInputs)
{
    replay("document_reader", fuzztargets::documentReader);
}

TEST(FuzzRegression, LegacyImportInputs)
{
    replay("legacy_import", fuzztargets::legacyImport);
}

TEST(FuzzRegression, WaveFileSourceInputs)
{
    replay("wave_file_source", fuzztargets::waveFileSource);
}

} // namespace
