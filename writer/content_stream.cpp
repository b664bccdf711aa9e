#include "writer/content_stream.h"

#include "writer/stream_output.h"
#include "writer/string_encryption.h"
#include "writer/writer.h"
#include "writer/writer_state.h"

#include <span>
#include <string>

namespace writer {

namespace {

// Streams of the same bytes are shared up to this many per document, each up to this size:
// page-number texts differ on every page and would only fill the table.
constexpr std::size_t kMaxSharedStreams = 4096;
constexpr std::size_t kMaxSharedBytes = 64 * 1024;

constexpr std::string_view kFlateEntry = " /Filter /FlateDecode";

long WriteContentStreamObject(Writer *writer, std::string_view content, std::string_view entries = {})
{
    std::string body;
    bool flate = false;
    if (writer->compressLevel != 0) {
        std::string compressed = CompressContent(writer, content);
        flate = compressed.size() + kFlateEntry.size() < content.size();
        if (flate)
            body = std::move(compressed);
    }
    if (!flate)
        body.assign(content);
    const long id = BeginObject(writer, 0);
    if (AreStreamsEncrypted(writer)) {
        security::StreamEncryptor &encryptor = writer->streamEncryptor;
        encryptor.Begin(writer->encryption, ObjectNumber(writer, id), writer->generations[static_cast<std::size_t>(id)]);
        encryptor.Update(std::span<char>(body.data(), body.size()));
        if (auto replaced = encryptor.Finish(body))
            body = std::move(*replaced);
    }
    WriteText(writer, "<<");
    WriteText(writer, entries);
    WriteText(writer, "/Length ");
    WriteDecimal(writer, static_cast<long long>(body.size()));
    if (flate)
        WriteText(writer, kFlateEntry);
    // The keyword is followed by CR LF: a lone CR is not a valid end of line there.
    WriteText(writer, ">>stream\r\n");
    WriteBytes(writer, body.data(), body.size());
    WriteText(writer, "\rendstream endobj ");
    return id;
}

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

// Where two streams may be split so that their common beginning becomes one shared stream: the
// end of the longest common part that ends after white space between tokens (readers join a
// page's streams, and may do so only between tokens). 0 when there is none, or when the stream
// holds an inline image, whose data is not made of tokens.
std::size_t SharedBeginning(std::string_view a, std::string_view b)
{
    std::size_t common = 0;
    while (common < a.size() && common < b.size() && a[common] == b[common])
        ++common;
    std::size_t boundary = 0;
    int stringDepth = 0;
    bool hexString = false;
    bool comment = false;
    for (std::size_t i = 0; i < common; ++i) {
        const char c = a[i];
        if (comment) {
            comment = c != '\r' && c != '\n';
        } else if (stringDepth > 0) {
            if (c == '\\')
                ++i;
            else if (c == '(')
                ++stringDepth;
            else if (c == ')')
                --stringDepth;
        } else if (hexString) {
            hexString = c != '>';
        } else if (c == '(') {
            stringDepth = 1;
        } else if (c == '<' || c == '>') {
            if (i + 1 < a.size() && a[i + 1] == c)
                ++i; // a dictionary's "<<" or ">>"
            else
                hexString = c == '<';
        } else if (c == '%') {
            comment = true;
        } else if (IsSpace(c)) {
            boundary = i + 1;
        } else if (c == 'B' && i + 2 < a.size() && a[i + 1] == 'I' && IsSpace(a[i + 2]) && (i == 0 || IsSpace(a[i - 1]))) {
            return 0;
        }
    }
    return boundary;
}

// A shared beginning shorter than this saves less than naming one more stream costs.
constexpr std::size_t kMinSharedBeginning = 16;

} // namespace

long FormStreamObject(Writer *writer, std::string_view content, std::string_view entries)
{
    if (!IsValid(writer) || writer->output.collecting)
        return 0;
    return WriteContentStreamObject(writer, content, entries);
}

long ContentStreamObject(Writer *writer, std::string_view content)
{
    if (!IsValid(writer) || writer->output.collecting)
        return 0;
    auto &shared = writer->sharedContentStreams;
    if (auto known = shared.find(std::string(content)); known != shared.end())
        return known->second;
    const long id = WriteContentStreamObject(writer, content);
    if (shared.size() < kMaxSharedStreams && content.size() <= kMaxSharedBytes)
        shared.emplace(std::string(content), id);
    return id;
}

void BeginContentStream(Writer *writer)
{
    if (!IsValid(writer) || writer->page.streamOpen)
        return;
    writer->page.streamOpen = true;
    writer->output.collecting = true;
    writer->output.collected.clear();
    writer->page.graphics.contentState = kContentPage;
}

void EndContentStream(Writer *writer)
{
    if (!IsValid(writer) || !writer->page.streamOpen)
        return;
    PageRecord &page = writer->page;
    if (page.graphics.contentState == kContentText)
        WriteText(writer, "ET ");
    page.graphics.contentState = kContentNone;
    page.streamOpen = false;
    writer->output.collecting = false;
    std::string content = std::move(writer->output.collected);
    writer->output.collected.clear();
    if (content.empty())
        return;
    if (writer->stampsAsAnnotations && !page.isNewPage) {
        if (!page.pendingAppearance.empty() && !IsSpace(page.pendingAppearance.back()))
            page.pendingAppearance.push_back(' ');
        page.pendingAppearance += content;
        return;
    }
    // A stamp whose drawing differs from page to page only towards its end (a page number) shares
    // its beginning with the same stream of the page before.
    const std::size_t drawn = page.drawnStreams++;
    auto &previous = writer->previousPageStreams;
    if (previous.size() <= drawn)
        previous.resize(drawn + 1);
    const std::size_t split = previous[drawn] == content ? 0 : SharedBeginning(content, previous[drawn]);
    if (split >= kMinSharedBeginning && split < content.size()) {
        page.streams.push_back({ContentStreamObject(writer, std::string_view(content).substr(0, split)), false});
        page.streams.push_back({ContentStreamObject(writer, std::string_view(content).substr(split)), false});
    } else {
        page.streams.push_back({ContentStreamObject(writer, content), false});
    }
    previous[drawn] = content;
}

bool SuspendContentStream(Writer *writer)
{
    if (!IsValid(writer) || !writer->page.streamOpen)
        return false;
    EndContentStream(writer);
    return true;
}

void ResumeContentStream(Writer *writer, bool wasOpen)
{
    if (wasOpen)
        BeginContentStream(writer);
}

int CurrentStreamIndex(const Writer *writer)
{
    if (!IsValid(writer))
        return 0;
    return static_cast<int>(writer->page.streams.size());
}

void SetStreamLayer(Writer *writer, int first, bool underlay)
{
    if (!IsValid(writer) || first < 0)
        return;
    PageRecord &page = writer->page;
    if (!page.pendingAppearance.empty()) {
        // A stamp ends here: its drawing becomes one annotation's appearance.
        page.appearances.push_back(std::move(page.pendingAppearance));
        page.pendingAppearance.clear();
    }
    auto &streams = writer->page.streams;
    for (std::size_t i = static_cast<std::size_t>(first); i < streams.size(); ++i)
        streams[i].beforeExisting = underlay;
}

void NextContentStream(Writer *writer)
{
    EndContentStream(writer);
    BeginContentStream(writer);
}

} // namespace writer
