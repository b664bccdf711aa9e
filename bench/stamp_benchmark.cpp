// Stamping speed and memory: "Page \p of \c" on every page of generated documents
// of 10 to 5000 pages, and on page 1 only of the largest; each without and with
// the check that reads every result back. Not a test: run it by
// hand (build/bench/stamp_benchmark [folder [--keep]]) and compare the numbers.
#include "engine/poppler_globals.h"
#include "engine/document.h"
#include "writer/page_update.h"
#include "writer/save.h"
#include "writer/writer.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void GenerateDocument(const std::string &path, int pages)
{
    writer::Writer *w = writer::OpenOutputFile(path, 14);
    for (int i = 0; i < pages; ++i) {
        writer::BeginNewPage(w, 612, 792, 0);
        writer::WriteText(w, "BT /F1 12 Tf 72 720 Td (Generated page for measuring) Tj ET ");
        writer::EndNewPage(w);
    }
    writer::SaveNewDocument(w);
    writer::DeleteWriter(w);
}

// Stamps the first `stamped` pages; returns seconds.
double Stamp(const std::string &path, int stamped, bool check)
{
    auto start = std::chrono::steady_clock::now();
    engine::OpenOptions options;
    options.checkResult = check;
    auto document = engine::Document::Open(path, {}, options);
    if (!document)
        return -1;
    engine::PageFlags pages(static_cast<std::size_t>(document->PageCount()), 0);
    for (int i = 0; i < stamped && i < static_cast<int>(pages.size()); ++i)
        pages[static_cast<std::size_t>(i)] = 1;
    stamps::TextStamp text;
    text.text = "Page \\p of \\c";
    text.font = "Helvetica";
    text.fontSize = 16;
    text.color = stamps::Color{255, 0, 0};
    text.placement.position = stamps::Anchor::BottomRight;
    if (!document->Stamp(stamps::Job{{text}}, pages) || !document->Commit())
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs one measurement in a child process so that its peak memory is its own.
void Measure(const std::string &source, const std::string &path, int pages, int stamped, bool check)
{
    std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        double seconds = Stamp(path, stamped, check);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // CPU seconds as well: wall time alone is noisy on a busy machine.
        const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        std::printf("| %5d | %5d | %-5s | %8.3f | %8.3f | %9.0f | %8.1f |\n", pages, stamped, check ? "on" : "off",
                    seconds, cpu,
                    seconds > 0 ? stamped / seconds : 0.0, usage.ru_maxrss / 1024.0);
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

} // namespace

int main(int argc, char **argv)
{
    std::filesystem::path folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path() / "plattero-bench";
    std::filesystem::create_directories(folder);
    // Set up once, as a batch does; the measuring children inherit them.
    const engine::PopplerGlobalsScope popplerGlobals;
    std::printf("| pages | stamped | result check | seconds | CPU seconds | pages/s | peak MiB |\n"
                "|---|---|---|---|---|---|---|\n");
    for (int pages : {10, 100, 1000, 5000}) {
        std::string source = (folder / ("source-" + std::to_string(pages) + ".pdf")).string();
        GenerateDocument(source, pages);
        std::string copy = (folder / "stamped.pdf").string();
        for (bool check : {false, true})
            Measure(source, copy, pages, pages, check);
        if (pages == 5000) {
            for (bool check : {false, true})
                Measure(source, copy, pages, 1, check);
        }
    }
    // --keep leaves the generated documents for a profiler.
    if (argc < 3 || std::string(argv[2]) != "--keep")
        std::filesystem::remove_all(folder);
    return 0;
}
