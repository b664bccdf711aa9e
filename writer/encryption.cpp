#include "writer/encryption.h"

#include "security/identifier.h"
#include "security/password_encryption.h"
#include "security/permissions.h"
#include "writer/pdf_format.h"
#include "source/source_document.h"
#include "writer/writer.h"
#include "writer/writer_state.h"

#include <Object.h>
#include <PDFDoc.h>
#include <Stream.h>
#include <XRef.h>

#include <chrono>
#include <cstring>

namespace writer {

namespace {

std::string StringOf(const Object &object)
{
    if (!object.isString())
        return {};
    const GooString *string = object.getString();
    return std::string(string->c_str(), static_cast<std::size_t>(string->getLength()));
}

Object EncryptDictionary(XRef *xref)
{
    Object *trailer = xref ? xref->getTrailerDict() : nullptr;
    if (!trailer || !trailer->isDict())
        return Object(objNull);
    return trailer->dictLookup("Encrypt");
}

std::string FirstIdentifier(XRef *xref)
{
    Object *trailer = xref ? xref->getTrailerDict() : nullptr;
    if (!trailer || !trailer->isDict())
        return {};
    Object ids = trailer->dictLookup("ID");
    if (!ids.isArray() || ids.arrayGetLength() < 1)
        return {};
    return StringOf(ids.arrayGet(0));
}

std::string FileKeyOf(XRef *xref)
{
    unsigned char *key = nullptr;
    CryptAlgorithm algorithm = cryptNone;
    int length = 0;
    xref->getEncryptionParameters(&key, &algorithm, &length);
    if (!key || length <= 0 || length > 32)
        return {};
    return std::string(reinterpret_cast<const char *>(key), static_cast<std::size_t>(length));
}

constexpr int kMaxDictionaryDepth = 8;

std::string PlainValueText(const Object &value, int depth);

// The text of a source's /Encrypt dictionary with its strings in hexadecimal and
// nothing encrypted (the dictionary itself never is).
std::string PlainDictionaryText(const Object &dict, int depth = 0)
{
    std::string text = "<< ";
    for (int i = 0; i < dict.dictGetLength(); ++i) {
        text.append("/").append(EscapeSourceName(dict.dictGetKey(i))).append(" ");
        text += PlainValueText(dict.dictGetVal(i), depth + 1);
    }
    return text + ">> ";
}

std::string PlainValueText(const Object &value, int depth)
{
    std::string text;
    if (depth > kMaxDictionaryDepth) {
        text += "null ";
    } else if (value.isArray()) {
        text += "[ ";
        for (int i = 0; i < value.arrayGetLength(); ++i)
            text += PlainValueText(value.arrayGet(i), depth + 1);
        text += "] ";
    } else if (value.isString()) {
        text.append("<").append(HexString(StringOf(value), true)).append("> ");
    } else if (value.isDict()) {
        text += PlainDictionaryText(value, depth);
    } else if (value.isName()) {
        text.append("/").append(EscapeSourceName(value.getName())).append(" ");
    } else if (value.isInt()) {
        text += std::to_string(value.getInt()) + " ";
    } else if (value.isInt64()) {
        text += std::to_string(value.getInt64()) + " ";
    } else if (value.isBool()) {
        text += value.getBool() ? "true " : "false ";
    } else if (value.isNum()) {
        text += FormatSourceReal(value.getNum()) + " ";
    } else {
        text += "null ";
    }
    return text;
}

// Whether the crypt filter that `filterKey` names (/StmF, /StrF, /EFF) encrypts:
// /Identity does not, nor a filter whose method is /None. Revisions before 4 have no
// crypt filters: everything is encrypted.
bool FilterEncrypts(const Object &encrypt, const char *filterKey, bool fallback)
{
    Object version = encrypt.dictLookup("V");
    if (!version.isInt() || version.getInt() < 4)
        return true;
    Object name = encrypt.dictLookup(filterKey);
    if (!name.isName())
        return fallback;
    if (name.isName("Identity"))
        return false;
    Object filters = encrypt.dictLookup("CF");
    Object filter = filters.isDict() ? filters.dictLookup(name.getName()) : Object(objNull);
    Object method = filter.isDict() ? filter.dictLookup("CFM") : Object(objNull);
    return !method.isName("None");
}

// What the source's crypt filters and /EncryptMetadata leave in the clear.
void ReadClearParts(const Object &encrypt, security::EncryptionState &state)
{
    if (!encrypt.isDict())
        return;
    // A missing /StmF or /StrF means /Identity.
    state.encryptStreams = FilterEncrypts(encrypt, "StmF", false);
    state.encryptStrings = FilterEncrypts(encrypt, "StrF", false);
    state.encryptEmbeddedFiles = FilterEncrypts(encrypt, "EFF", state.encryptStreams);
    Object metadata = encrypt.dictLookup("EncryptMetadata");
    state.encryptMetadata = !(metadata.isBool() && !metadata.getBool());
}

} // namespace

int EncryptionKindOf(PDFDoc *doc)
{
    XRef *xref = doc ? doc->getXRef() : nullptr;
    if (!xref || !xref->isEncrypted())
        return 0;
    unsigned char *key = nullptr;
    CryptAlgorithm algorithm = cryptNone;
    int length = 0;
    xref->getEncryptionParameters(&key, &algorithm, &length);
    switch (algorithm) {
    case cryptRC4: {
        Object encrypt = EncryptDictionary(xref);
        Object version = encrypt.isDict() ? encrypt.dictLookup("V") : Object(objNull);
        return version.isInt() && version.getInt() == 1 ? 1 : 2;
    }
    case cryptAES:
        return 3;
    case cryptAES256:
        return 4;
    default:
        return 0;
    }
}

void TakeOverSourceEncryption(Writer *writer, PDFDoc *doc)
{
    if (!IsValid(writer) || !doc)
        return;
    XRef *xref = doc->getXRef();
    int kind = EncryptionKindOf(doc);
    if (kind == 0)
        return;
    security::EncryptionState state;
    state.mode = static_cast<security::EncryptionMode>(kind);
    state.fileKey = FileKeyOf(xref);
    state.keyLength = state.fileKey.size();
    Object *trailer = xref->getTrailerDict();
    if (trailer && trailer->isDict()) {
        const Object &encrypt = trailer->dictLookupNF("Encrypt");
        if (encrypt.isRef()) {
            state.encryptionObject = encrypt.getRefNum();
            writer->encryptionGeneration = encrypt.getRefGen();
        } else if (encrypt.isDict()) {
            // Given directly in the trailer (the trailer is never encrypted, so its
            // strings read as they stand): the update's trailer repeats it.
            writer->copiedEncryptDictionary = PlainDictionaryText(encrypt);
            writer->encryptDictionaryInTrailer = true;
        }
    }
    ReadClearParts(EncryptDictionary(xref), state);
    if (!security::IsUsable(state))
        return; // unusable key: nothing can be written encrypted (the open is refused upstream)
    writer->encryption = state;
}

void CopyEncryption(Writer *writer, PDFDoc *source, bool takeKind)
{
    if (!IsValid(writer) || !source)
        return;
    XRef *xref = source->getXRef();
    security::EncryptionState &state = writer->encryption;
    if (takeKind || state.mode == security::EncryptionMode::None)
        state.mode = static_cast<security::EncryptionMode>(EncryptionKindOf(source));
    if (state.mode == security::EncryptionMode::None)
        return;
    state.fileKey = FileKeyOf(xref);
    state.keyLength = state.fileKey.size();
    // The raw /O and /U are only readable once poppler has scanned its special objects.
    xref->scanSpecialFlags();
    Object encrypt = EncryptDictionary(xref);
    if (encrypt.isDict()) {
        Object length = encrypt.dictLookup("Length");
        if (length.isInt() && length.getInt() >= 40 && length.getInt() <= 256)
            state.keyLength = static_cast<std::size_t>(length.getInt() / 8);
        state.ownerValue = StringOf(encrypt.dictLookup("O"));
        state.userValue = StringOf(encrypt.dictLookup("U"));
        Object permissions = encrypt.dictLookup("P");
        if (permissions.isInt())
            state.permissions = permissions.getInt();
        else if (permissions.isInt64())
            state.permissions = static_cast<std::int32_t>(static_cast<std::uint32_t>(permissions.getInt64()));
        // Carried over as it stands, so that everything that enters the key and what
        // is encrypted stays the same: /R, /V, /Length, /CF, /StmF, /StrF, /EFF,
        // /EncryptMetadata.
        writer->copiedEncryptDictionary = PlainDictionaryText(encrypt);
        ReadClearParts(encrypt, state);
    }
    state.identifier = FirstIdentifier(xref);
    state.identifierSet = true;
    if (!security::IsUsable(state))
        state = security::EncryptionState();
}

bool SourceLeavesInClear(XRef *xref, StreamRole kind)
{
    if (!xref || !xref->isEncrypted() || kind == StreamRole::Content)
        return false;
    Object encrypt = EncryptDictionary(xref);
    if (!encrypt.isDict())
        return false;
    security::EncryptionState state;
    ReadClearParts(encrypt, state);
    return kind == StreamRole::Metadata ? !(state.encryptStreams && state.encryptMetadata) : !state.encryptEmbeddedFiles;
}

void ComputeIdentifier(Writer *writer)
{
    if (!IsValid(writer) || writer->encryption.identifierSet)
        return;
    std::string material = writer->fileName;
    material += writer->info.slots[0] ? writer->info.slots[0]->bytes : std::string();
    auto now = std::chrono::system_clock::now().time_since_epoch().count();
    material.append(reinterpret_cast<const char *>(&now), sizeof now);
    material.append(reinterpret_cast<const char *>(&writer->lastId), sizeof writer->lastId);
    writer->encryption.identifier = security::DigestIdentifier(material);
    writer->encryption.identifierSet = true;
}

void SetEncryption(Writer *writer, int method, int permissionGroups, int keyLength, std::string_view ownerPassword,
                   std::string_view userPassword)
{
    if (!IsValid(writer))
        return;
    if (writer->compressLevel == 0 || method == 0) {
        writer->encryption.mode = security::EncryptionMode::None;
        return;
    }
    ComputeIdentifier(writer);
    security::PasswordEncryption settings;
    settings.method = method;
    settings.permissionBits = security::PermissionBitsForGroups(static_cast<std::uint32_t>(permissionGroups));
    settings.keyLength = static_cast<std::size_t>(keyLength);
    settings.ownerPassword = ownerPassword.substr(0, 32);
    settings.userPassword = userPassword.substr(0, 32);
    security::SetPasswordEncryption(writer->encryption, settings);
}

void WriteEncryptDictionary(Writer *writer)
{
    if (!IsValid(writer))
        return;
    security::EncryptionState &state = writer->encryption;
    if (state.mode == security::EncryptionMode::None)
        return;
    long id = BeginObject(writer, 0);
    state.encryptionObject = ObjectNumber(writer, id);
    if (!writer->copiedEncryptDictionary.empty()) {
        WriteText(writer, " ");
        WriteText(writer, writer->copiedEncryptDictionary);
        WriteText(writer, "endobj ");
        return;
    }
    WriteText(writer, " <<");
    if (state.mode == security::EncryptionMode::Aes128) {
        WriteText(writer, "/Filter/Standard/Length 128/R 4/V 4/CF<</StdCF<</Length 16/AuthEvent/DocOpen/CFM/AESV2>>>>"
                          "/StrF/StdCF/StmF/StdCF ");
    } else {
        WriteText(writer, "/Filter /Standard /V 2 ");
        WriteFormatted(writer, "/Length %d ", static_cast<int>(state.keyLength * 8));
        WriteText(writer, state.keyLength == 16 ? "/R 3 " : "/R 2 ");
    }
    WriteFormatted(writer, "/P %d ", state.permissions);
    WriteFormatted(writer, "/O<%s> ", HexString(state.ownerValue, true));
    WriteFormatted(writer, "/U<%s> ", HexString(state.userValue, true));
    WriteText(writer, ">> endobj ");
}

} // namespace writer
