#include "tests/support/test_files.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "plattero-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path CorpusDir()
{
    // Set to another folder, or to one that does not exist to try the tests as a fresh clone runs them.
    if (const char *dir = std::getenv("PLATTERO_CORPUS_DIR"); dir && *dir)
        return dir;
    return PLATTERO_CORPUS_DIR;
}

std::filesystem::path CopyCorpusFile(const std::string &name, const std::filesystem::path &dir)
{
    std::filesystem::path target = dir / name;
    std::filesystem::copy_file(CorpusDir() / name, target, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    return target;
}

std::string ReadFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::filesystem::path &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

CommandResult RunProgram(const std::vector<std::string> &argv)
{
    CommandResult result;
    int fds[2];
    if (argv.empty() || pipe(fds) != 0)
        return result;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        std::vector<char *> args;
        for (const auto &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        result.output.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string ClassicPdf(const std::map<int, std::string> &objects)
{
    std::string pdf = "%PDF-1.4\n";
    const int size = objects.rbegin()->first + 1;
    std::vector<std::size_t> offsets(static_cast<std::size_t>(size), 0);
    for (const auto &[number, body] : objects) {
        offsets[static_cast<std::size_t>(number)] = pdf.size();
        pdf += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
    for (int i = 1; i < size; ++i) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 %c \n", offsets[static_cast<std::size_t>(i)],
                      offsets[static_cast<std::size_t>(i)] ? 'n' : 'f');
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) +
           "\n%%EOF\n";
    return pdf;
}

std::string FlatTreePdf(int pages, bool damagedTable)
{
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    const auto object = [&](const std::string &body) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    constexpr int kFirstPage = 5;
    object("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < pages; ++i)
        kids += std::to_string(kFirstPage + i) + " 0 R ";
    object("<< /Type /Pages /Count " + std::to_string(pages) +
           " /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Kids [" + kids + "] >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const std::string content = "BT /F1 12 Tf 72 720 Td (A page of a flat tree) Tj ET";
    object("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    for (int i = 0; i < pages; ++i)
        object("<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", damagedTable ? offset + 7 : offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

std::string PlainPdf(int pages)
{
    // 1 catalog, 2 page tree, 3 font, then a page and its content stream for each page.
    std::map<int, std::string> objects;
    std::string kids;
    for (int page = 1; page <= pages; ++page) {
        const int object = 2 + 2 * page;
        kids += std::to_string(object) + " 0 R ";
        const std::string content =
            "BT /F1 18 Tf 72 770 Td (Page " + std::to_string(page) + " of " + std::to_string(pages) + ") Tj ET\n";
        objects[object] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.3 841.89] "
                          "/Resources << /Font << /F1 3 0 R >> >> /Contents " +
                          std::to_string(object + 1) + " 0 R >>";
        objects[object + 1] = "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream";
    }
    objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    objects[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    objects[3] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
    return ClassicPdf(objects);
}

std::filesystem::path WritePlainPdf(const std::filesystem::path &dir, const std::string &name, int pages)
{
    const std::filesystem::path path = dir / name;
    WriteFile(path, PlainPdf(pages));
    return path;
}

std::string BlankPagePdf()
{
    return ClassicPdf({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << >> >>"},
    });
}

std::string CollapsedSpaces(const std::string &text)
{
    std::string out;
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f') {
            space = !out.empty();
            continue;
        }
        if (space)
            out.push_back(' ');
        space = false;
        out.push_back(c);
    }
    return out;
}

std::size_t Occurrences(const std::string &text, const std::string &what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

std::string UncompressedObjects(const std::filesystem::path &file, const std::filesystem::path &work)
{
    const auto out = work / (file.stem().string() + "-qdf.pdf");
    RunProgram({"qpdf", "--qdf", "--object-streams=disable", file.string(), out.string()});
    return ReadFile(out);
}

std::string ShiftedObjects(const std::string &pdf)
{
    const std::size_t line = pdf.find('\n');
    if (line == std::string::npos)
        return pdf;
    return pdf.substr(0, line + 1) + "% every object is 41 bytes past where the table says\n" + pdf.substr(line + 1);
}

} // namespace testing_support
