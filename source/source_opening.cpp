#include "source/source_opening.h"

#include "platform/opened_file.h"
#include "source/earlier_encryption.h"
#include "source/interrupted_update.h"
#include "source/source_bytes.h"
#include "source/source_document.h"
#include "source/source_view.h"

#include <ErrorCodes.h>
#include <PDFDoc.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace writer {

namespace {

using platform::Error;
using platform::ErrorKind;

// Why poppler could not open the document.
Error NotOpened(int popplerError, SourceBytes &bytes)
{
    if (popplerError != errEncrypted) {
        // Readers look for the header in the first kilobyte.
        std::string head(1024, '\0');
        head.resize(bytes.Read(0, head.data(), head.size()));
        if (head.find("%PDF-") == std::string::npos)
            return Error{ErrorKind::NotPdf, "it is not a PDF document: it does not begin with a PDF header"};
    }
    switch (popplerError) {
    case errEncrypted:
        return Error{ErrorKind::NeedsPassword, "it needs a password, or the one given is wrong"};
    case errOpenFile:
    case errFileIO:
        return Error{ErrorKind::Read, "it cannot be read"};
    case errBadCatalog:
        return Error{ErrorKind::Damaged,
                     "it is not a PDF document that can be read: its catalog is missing or broken"};
    case errDamaged:
        return Error{ErrorKind::Damaged, "it is not a PDF document that can be read: it is damaged beyond repair"};
    default:
        return Error{ErrorKind::Damaged,
                     "it is not a PDF document that can be read (reader error " + std::to_string(popplerError) + ")"};
    }
}

std::unique_ptr<PDFDoc> ReadDocument(SourceDocument &source, const SourcePasswords &passwords)
{
    SourceDocument *raw = &source;
    return OpenSourceView(source.bytes, source.bytes->length(), passwords.owner, passwords.user,
                          [raw] { raw->xrefReconstructed = true; });
}

} // namespace

platform::Result<OpenedSource> OpenSource(std::shared_ptr<platform::OpenedFile> file, const SourcePasswords &passwords,
                                          bool stamping)
{
    OpenedSource opened;
    opened.source = std::make_unique<SourceDocument>();
    SourceDocument &source = *opened.source;
    source.path = file->path().string();
    source.descriptor = fcntl(file->descriptor(), F_DUPFD_CLOEXEC, 0);
    if (source.descriptor < 0)
        return Error::FromErrno(ErrorKind::Read, "no file handle is left", "fcntl");
    source.writable = stamping;
    source.file = std::move(file);
    struct stat st {};
    if (fstat(source.descriptor, &st) != 0)
        return Error::FromErrno(ErrorKind::Read, "it cannot be examined", "fstat");
    if (!S_ISREG(st.st_mode))
        return Error{ErrorKind::Unsupported, "it is not a regular file"};
    // A file marked read-only is left alone, even by a user whom the system would let write it.
    if (stamping && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return Error{ErrorKind::Access, "it is read-only"};
    source.originalLength = st.st_size;
    // What an interrupted run of ours appended and did not finish is no part of the document.
    if (stamping) {
        const std::int64_t cut = CutOffUnfinishedUpdate(source.descriptor);
        if (cut < 0)
            return Error{ErrorKind::Write, "the unfinished update of an interrupted run cannot be cut off"};
        opened.cutOffBytes = cut;
        source.originalLength -= cut;
    } else if (auto start = FindUnfinishedUpdate(source.descriptor, source.originalLength)) {
        opened.cutOffBytes = source.originalLength - *start;
        source.originalLength = *start;
    }

    // poppler reads through a view limited to the original bytes, on its own handle, so what the
    // update appends can never change what it reads.
    const int readDescriptor = dup(source.descriptor);
    if (readDescriptor < 0)
        return Error::FromErrno(ErrorKind::Read, "no file handle is left", "dup");
    source.bytes = std::make_shared<SourceBytes>(readDescriptor, source.originalLength);
    source.doc = ReadDocument(source, passwords);
    if (!source.doc->isOk())
        return NotOpened(source.doc->getErrorCode(), *source.bytes);
    // Encryption that only an earlier revision names: read as the producer meant it.
    if (auto section = SectionNamingEarlierEncryption(source.descriptor, source.originalLength, source.doc->getXRef())) {
        source.doc.reset();
        source.xrefReconstructed = false;
        source.bytes->AddVirtualSection(std::move(*section));
        source.doc = ReadDocument(source, passwords);
        if (!source.doc->isOk())
            return NotOpened(source.doc->getErrorCode(), *source.bytes);
    }
    if (source.doc->getNumPages() <= 0)
        return Error{ErrorKind::Damaged, "it has no pages"};
    return opened;
}

} // namespace writer
