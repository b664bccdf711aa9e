// Replays saved fuzzer inputs without libFuzzer: every file named, and every file under every
// folder named (in name order, hidden files left out), goes once through LLVMFuzzerTestOneInput. A fault shows as a crash
// or, in the sanitizer build, as a sanitizer report.
//
// --corpus FOLDER names the shared corpus of real PDF files ($PLATTERO_CORPUS_DIR instead when that is
// set). A fresh clone has none beside it: that part is then skipped with a message and the other
// inputs are still replayed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

bool ReadFile(const std::filesystem::path &file, std::vector<std::uint8_t> &bytes)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The regular files an argument stands for; false when it names nothing readable.
bool CollectInputs(const std::filesystem::path &argument, std::vector<std::filesystem::path> &inputs)
{
    std::error_code error;
    if (std::filesystem::is_regular_file(argument, error)) {
        inputs.push_back(argument);
        return true;
    }
    if (!std::filesystem::is_directory(argument, error))
        return false;
    std::vector<std::filesystem::path> found;
    for (std::filesystem::recursive_directory_iterator it(argument, error), end; !error && it != end;
         it.increment(error)) {
        // Hidden files (.gitkeep) are no inputs.
        if (it->is_regular_file(error) && it->path().filename().string().front() != '.')
            found.push_back(it->path());
    }
    if (error)
        return false;
    std::sort(found.begin(), found.end());
    inputs.insert(inputs.end(), found.begin(), found.end());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    const bool corpusNamed = argc >= 2 && std::strcmp(argv[1], "--corpus") == 0;
    const int first = corpusNamed ? 3 : 1;
    if (first >= argc) {
        std::fprintf(stderr, "usage: %s [--corpus FOLDER] FILE-OR-FOLDER...\n", argv[0]);
        return 2;
    }
    std::vector<std::filesystem::path> inputs;
    if (corpusNamed) {
        const char *variable = std::getenv("PLATTERO_CORPUS_DIR");
        const std::filesystem::path corpus = variable && *variable ? variable : argv[2];
        std::error_code error;
        if (!std::filesystem::is_directory(corpus, error)) {
            std::printf("skipped the shared corpus of real PDF files: %s is absent\n", corpus.c_str());
        } else if (!CollectInputs(corpus, inputs)) {
            std::fprintf(stderr, "cannot read %s\n", corpus.c_str());
            return 1;
        }
    }
    for (int i = first; i < argc; ++i) {
        if (!CollectInputs(argv[i], inputs)) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
    }
    std::vector<std::uint8_t> bytes;
    for (const auto &input : inputs) {
        if (!ReadFile(input, bytes)) {
            std::fprintf(stderr, "cannot read %s\n", input.c_str());
            return 1;
        }
        std::printf("replaying %s (%zu bytes)\n", input.c_str(), bytes.size());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("replayed %zu inputs\n", inputs.size());
    return 0;
}
