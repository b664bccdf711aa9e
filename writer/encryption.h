// The encryption of what a writer writes: taken over from an encrypted source,
// or set up with passwords of our own.
#pragma once

#include <cstdint>
#include <string_view>

#include "writer/string_encryption.h"

class PDFDoc;
class XRef;

namespace writer {

struct Writer;

// The encryption kind of an opened document: 0 none, 1 RC4 with /V 1, 2 other
// RC4, 3 AES-128, 4 AES-256.
int EncryptionKindOf(PDFDoc *doc);

// An update keeps its source's encryption: file key, /Encrypt reference, /ID.
void TakeOverSourceEncryption(Writer *writer, PDFDoc *doc);

// A new document encrypted like `source` (its pages are copied there): the same
// file key, /O, /U, /P and identifier, so the source's passwords open it.
// With `takeKind`, or when no mode is set yet, the kind is the source's.
void CopyEncryption(Writer *writer, PDFDoc *source, bool takeKind);

// Encryption with passwords of our own (method 1 RC4, 3 AES-128; 0 switches it
// off); `permissionGroups` bit 0 printing, bit 1 copying, bit 2 changing.
void SetEncryption(Writer *writer, int method, int permissionGroups, int keyLength, std::string_view ownerPassword,
                   std::string_view userPassword);

// Whether an encrypted source leaves streams of this kind in the clear
// (/EncryptMetadata false, or an /Identity crypt filter): poppler would still
// decrypt them, so their stored bytes are taken as they stand.
bool SourceLeavesInClear(XRef *xref, StreamRole kind);

// A 16-byte identifier for a new document, set once.
void ComputeIdentifier(Writer *writer);

// Writes the /Encrypt dictionary of a new document and records its number.
void WriteEncryptDictionary(Writer *writer);

} // namespace writer
