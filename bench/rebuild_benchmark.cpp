// Rebuilding a damaged document with a flat page tree (one /Pages node whose /Kids lists every
// page, the attributes inherited from it): seconds and peak memory for 2500 to 20000 pages, beside
// the same document intact (stamped through an update). Both should grow in step with the pages.
// Not a test: run it by hand (build/bench/rebuild_benchmark [folder]) and compare the numbers.
#include "engine/poppler_globals.h"
#include "engine/document.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A classic file: catalog, one /Pages node with every page as its kid and the media box and
// resources the pages inherit, one shared content stream. `damaged` spoils the table's offsets,
// so that readers reconstruct it and the engine rebuilds the document.
std::string FlatTreeDocument(int pages, bool damaged)
{
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    const auto object = [&](const std::string &body) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    const int firstPage = 5;
    object("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < pages; ++i)
        kids += std::to_string(firstPage + i) + " 0 R ";
    object("<< /Type /Pages /Count " + std::to_string(pages) + " /MediaBox [0 0 612 792] /Resources << /Font << "
           "/F1 3 0 R >> >> /Kids [" + kids + "] >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const std::string content = "BT /F1 12 Tf 72 720 Td (A page of a flat tree) Tj ET";
    object("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    for (int i = 0; i < pages; ++i)
        object("<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", damaged ? offset + 7 : offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// Stamps every page; returns seconds, or -1 when the document could not be stamped.
double Stamp(const std::string &path)
{
    const auto start = std::chrono::steady_clock::now();
    auto document = engine::Document::Open(path, {});
    if (!document)
        return -1;
    const engine::PageFlags pages(static_cast<std::size_t>(document->PageCount()), 1);
    stamps::TextStamp text;
    text.font = "Helvetica";
    text.text = "Page \\p of \\c";
    if (!document->Stamp(stamps::Job{{text}}, pages) || !document->Commit())
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One measurement in a child process, so that its peak memory is its own.
void Measure(const std::string &path, int pages, const char *kind)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        const double seconds = Stamp(path);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        std::printf("| %5d | %-8s | %8.3f | %8.3f | %8.1f |\n", pages, kind, seconds, cpu, usage.ru_maxrss / 1024.0);
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

} // namespace

int main(int argc, char **argv)
{
    const std::filesystem::path folder =
        argc > 1 ? argv[1] : std::filesystem::temp_directory_path() / "plattero-rebuild-bench";
    std::filesystem::create_directories(folder);
    const engine::PopplerGlobalsScope popplerGlobals;
    std::printf("| pages | document | seconds | CPU seconds | peak MiB |\n|---|---|---|---|---|\n");
    for (int pages : {2500, 5000, 10000, 20000}) {
        for (bool damaged : {false, true}) {
            const std::string path = (folder / "flat.pdf").string();
            std::ofstream(path, std::ios::binary | std::ios::trunc) << FlatTreeDocument(pages, damaged);
            Measure(path, pages, damaged ? "damaged" : "intact");
        }
    }
    std::filesystem::remove_all(folder);
    return 0;
}
