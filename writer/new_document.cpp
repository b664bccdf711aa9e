// The new-document route: header, objects, page tree, catalog, xref and trailer.
#include "platform/clock.h"
#include "writer/document_info_writer.h"
#include "writer/encryption.h"
#include "writer/string_encryption.h"
#include "writer/page_tree.h"
#include "writer/pdf_format.h"
#include "writer/save.h"
#include "source/text_scan.h"
#include "writer/resources.h"
#include "writer/writer.h"
#include "writer/writer_state.h"
#include "writer/xref_section.h"

#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

namespace writer {

namespace {

// Sixteen bytes after the version: a line end, a comment with high bytes that marks
// the file as binary, our name, and a line end before the first object.
constexpr char kIdentification[] = "\r%\xE2\xE3\xCF\xD3 Plattero\r";
static_assert(sizeof(kIdentification) - 1 == 16);

void FeedIdentifierDigest(Writer *writer, std::int64_t xrefOffset)
{
    unsigned char offsetBytes[4];
    for (int i = 0; i < 4; ++i)
        offsetBytes[i] = static_cast<unsigned char>((static_cast<std::uint64_t>(xrefOffset) >> (8 * i)) & 0xFF);
    writer->digest.Update(std::string_view(reinterpret_cast<const char *>(offsetBytes), sizeof offsetBytes));
    if (const auto epoch = platform::SourceDateEpoch()) {
        // Repeatable output: the identifier comes from what was written (the digest has seen
        // it), the given moment and the file's name, not from where the file was written first.
        long long stamp[3] = {writer->lastId, writer->pageCount, static_cast<long long>(*epoch)};
        writer->digest.Update(std::string_view(reinterpret_cast<const char *>(stamp), sizeof stamp));
        if (writer->fileName != "-")
            writer->digest.Update(std::filesystem::path(writer->fileName).filename().string());
        return;
    }
    // In place of the raw record: what makes this document and this moment unique.
    long long stamp[4] = {writer->lastId, writer->pageCount,
                          std::chrono::system_clock::now().time_since_epoch().count(),
                          std::chrono::steady_clock::now().time_since_epoch().count()};
    writer->digest.Update(std::string_view(reinterpret_cast<const char *>(stamp), sizeof stamp));
    unsigned char random[16] = {};
    if (getrandom(random, sizeof random, 0) == static_cast<ssize_t>(sizeof random))
        writer->digest.Update(std::string_view(reinterpret_cast<const char *>(random), sizeof random));
    if (writer->fileName != "-")
        writer->digest.Update(writer->fileName);
}

} // namespace

std::string HeaderText(int version)
{
    if (version < 10 || version > 18)
        version = 14;
    std::string header = "%PDF-1.";
    header.push_back(static_cast<char>('0' + version % 10));
    header.push_back(' ');
    header += kIdentification;
    return header;
}

Writer *OpenOutputFile(const std::string &fileName, int version, bool exclusive)
{
    Writer *writer = CreateWriter();
    if (!writer)
        return nullptr;
    writer->version = version;
    ResetWriter(writer);
    writer->fileName = fileName;
    if (fileName == "-") {
        writer->file = MakeStdoutHandle();
    } else if (!fileName.empty()) {
        writer->file = CreateOutputFile(fileName, exclusive);
        if (!writer->file) {
            SetState(writer, WriterState::NoDocument);
            DeleteWriter(writer);
            return nullptr;
        }
    }
    WriteText(writer, HeaderText(writer->version));
    return writer;
}

Writer *OpenOutputHandle(std::unique_ptr<FileHandle> file, const std::string &fileName, int version)
{
    if (!file)
        return nullptr;
    Writer *writer = CreateWriter();
    if (!writer)
        return nullptr;
    writer->version = version;
    ResetWriter(writer);
    writer->fileName = fileName;
    writer->file = std::move(file);
    WriteText(writer, HeaderText(writer->version));
    return writer;
}

SaveResult SaveNewDocument(Writer *writer)
{
    if (!IsValid(writer))
        return {WriteError{WriteCall::Write, EBADF}};

    if (writer->saveHook)
        writer->saveHook->WriteAtSave(writer);
    long infoId = NewObjectId(writer);
    writer->infoId = infoId;
    writer->offsets[static_cast<std::size_t>(infoId)] = CurrentPosition(writer);
    WriteInfoDictionary(writer, ObjectNumber(writer, infoId), 0);

    long root = WritePageTree(writer, PageTreeForm::NewDocument);

    long catalogId = 0;
    if (!writer->copiedCatalog.empty()) {
        // The source's catalog, with the new page tree.
        std::string catalog = writer->copiedCatalog;
        long long number = 0;
        ReadNumber(catalog, 0, &number);
        catalogId = static_cast<long>(number) - writer->objectBase;
        std::size_t open = catalog.find("<<");
        if (root && open != std::string::npos)
            catalog.insert(open + 2, " /Pages " + std::to_string(ObjectNumber(writer, root)) + " 0 R ");
        if (catalogId > 0 && catalogId <= writer->lastId)
            writer->offsets[static_cast<std::size_t>(catalogId)] = CurrentPosition(writer);
        WriteText(writer, catalog);
    } else {
        catalogId = BeginObject(writer, 0);
        WriteText(writer, " <</Type /Catalog ");
        if (root)
            WriteFormatted(writer, "/Pages %ld 0 R ", ObjectNumber(writer, root));
        WriteText(writer, ">> endobj ");
    }
    writer->rootId = catalogId;

    for (const auto &[number, text] : writer->rewrittenObjects) {
        long id = number - writer->objectBase;
        if (id > 0 && id <= writer->lastId)
            writer->offsets[static_cast<std::size_t>(id)] = CurrentPosition(writer);
        WriteText(writer, text);
    }

    const bool encrypted = IsOutputEncrypted(writer);
    if (encrypted) {
        ComputeIdentifier(writer);
        WriteEncryptDictionary(writer);
    }

    WriteChar(writer, '\r');
    std::vector<XrefEntry> entries;
    entries.reserve(static_cast<std::size_t>(writer->lastId));
    for (long id = 1; id <= writer->lastId; ++id) {
        const std::int64_t offset = writer->offsets[static_cast<std::size_t>(id)];
        entries.push_back({id, offset > 0 ? offset : 0, offset > 0 ? writer->generations[static_cast<std::size_t>(id)] : 0});
    }
    TrailerEntries trailer;
    trailer.size = writer->lastId + 1;
    const int rootGeneration =
        catalogId > 0 && catalogId <= writer->lastId ? writer->generations[static_cast<std::size_t>(catalogId)] : 0;
    trailer.root = std::to_string(ObjectNumber(writer, catalogId)) + " " + std::to_string(rootGeneration) + " R";
    trailer.info = std::to_string(ObjectNumber(writer, infoId)) + " 0 R";
    if (encrypted) {
        trailer.encrypt = std::to_string(writer->encryption.encryptionObject) + " 0 R";
        // The identifier entered the key derivation: both elements are that one.
        trailer.id[0] = trailer.id[1] = writer->encryption.identifier;
    } else {
        FeedIdentifierDigest(writer, CurrentPosition(writer));
        trailer.id[0] = trailer.id[1] = writer->digest.Finish();
    }
    WriteXrefSection(writer, XrefForm::Table, std::move(entries), trailer);

    Flush(writer);
    // The header is written again so that it carries the final version.
    if (writer->file && writer->fileName != "-") {
        std::string header = HeaderText(writer->version);
        if (!writer->file->WriteAt(0, header.data(), header.size()))
            NoteWriteFailure(writer, WriteCall::Write);
        if (!writer->file->Sync())
            NoteWriteFailure(writer, WriteCall::Sync);
    }
    if (writer->file && !writer->file->Close())
        NoteWriteFailure(writer, WriteCall::Close);
    writer->file.reset();
    SetState(writer, WriterState::NoDocument);
    return {writer->writeError};
}

} // namespace writer
