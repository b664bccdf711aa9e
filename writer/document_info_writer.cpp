#include "writer/document_info_writer.h"

#include "platform/clock.h"
#include "platform/version.h"
#include "writer/pdf_format.h"
#include "source/source_document.h"
#include "writer/string_encryption.h"
#include "writer/writer.h"
#include "writer/writer_state.h"

#include <Object.h>
#include <PDFDoc.h>
#include <XRef.h>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace writer {

const std::array<const char *, kInfoSlotCount> kInfoKeys = {
    "Title", "Author", "Subject", "Keywords", "Creator", "Producer", "CreationDate", "ModDate", "Trapped",
};

namespace {

constexpr std::size_t kMaxExtraEntries = 256;

bool NeedsHex(const InfoValue &value) { return value.IsUtf16() || value.bytes.find('\0') != std::string::npos; }

void FeedDigest(Writer *writer, const InfoValue &value)
{
    if (NeedsHex(value)) {
        writer->digest.Update(value.bytes);
    } else {
        // Plain texts enter with their terminating NUL.
        writer->digest.Update(std::string_view(value.bytes.c_str(), value.bytes.size() + 1));
    }
}

// One string value: encrypted (hex), UTF-16 or binary (lower-case hex) or a literal string.
void WriteInfoValue(Writer *writer, const InfoValue &value, long number, int generation)
{
    if (IsOutputEncrypted(writer)) {
        std::string encrypted = EncryptString(writer, value.bytes, number, generation);
        WriteChar(writer, '<');
        WriteText(writer, HexString(encrypted, !NeedsHex(value)));
        WriteText(writer, "> ");
        return;
    }
    if (NeedsHex(value)) {
        WriteChar(writer, '<');
        WriteText(writer, HexString(value.bytes, false));
        WriteText(writer, "> ");
    } else {
        WriteText(writer, WriterLiteralString(value.bytes));
        WriteChar(writer, ' ');
    }
    FeedDigest(writer, value);
}

void WriteDate(Writer *writer, std::string_view key, const std::string &date, long number, int generation)
{
    WriteText(writer, key);
    if (IsOutputEncrypted(writer)) {
        WriteChar(writer, '<');
        WriteText(writer, HexString(EncryptString(writer, date, number, generation), true));
        WriteText(writer, "> ");
    } else {
        WriteText(writer, WriterLiteralString(date));
        WriteChar(writer, ' ');
    }
}

int SlotIndex(std::string_view key)
{
    for (int i = 0; i < kInfoSlotCount; ++i) {
        if (key == kInfoKeys[static_cast<std::size_t>(i)])
            return i;
    }
    return -1;
}

} // namespace

void SetInfoSlot(Writer *writer, InfoSlot slot, std::string_view text)
{
    if (!IsValid(writer))
        return;
    writer->info.slots[static_cast<std::size_t>(slot)] = InfoValue{std::string(text)};
}

void ReadSourceInfo(Writer *writer, PDFDoc *source, bool onlyEmpty)
{
    if (!IsValid(writer) || !source || !source->getXRef())
        return;
    XRef *xref = source->getXRef();
    Object *trailer = xref->getTrailerDict();
    if (!trailer || !trailer->isDict())
        return;
    const Object &infoRef = trailer->dictLookupNF("Info");
    Object info = infoRef.isRef() ? FetchChecked(xref, infoRef.getRef()) : infoRef.copy();
    if (!info.isDict())
        return;
    Dict *dict = info.getDict();
    const int count = dict->getLength();
    for (int i = 0; i < count; ++i) {
        const char *key = dict->getKey(i);
        if (!key)
            continue;
        Object value = dict->getVal(i);
        int slot = SlotIndex(key);
        if (slot == static_cast<int>(InfoSlot::Trapped)) {
            // Trapped is a name; it is carried over as an extra entry written as a name.
            std::string text;
            if (value.isName())
                text = value.getName();
            else if (value.isString())
                text = value.getString()->toStr();
            if (!text.empty()) {
                writer->info.slots[static_cast<std::size_t>(slot)] = InfoValue{text};
                bool present = false;
                for (const auto &entry : writer->info.extra)
                    present = present || entry.first == "Trapped";
                if (!present)
                    writer->info.extra.emplace_back("Trapped", text);
            }
            continue;
        }
        if (!value.isString())
            continue;
        std::string bytes = value.getString()->toStr();
        if (slot >= 0) {
            auto &target = writer->info.slots[static_cast<std::size_t>(slot)];
            if (!onlyEmpty || !target)
                target = InfoValue{bytes};
        } else if (writer->info.extra.size() < kMaxExtraEntries) {
            bool present = false;
            for (const auto &entry : writer->info.extra)
                present = present || entry.first == key;
            if (!present)
                writer->info.extra.emplace_back(key, bytes);
        }
    }
}

std::string FormatPdfDate(const std::tm &local, long utcOffsetSeconds)
{
    char sign = utcOffsetSeconds < 0 ? '-' : '+';
    long offset = utcOffsetSeconds < 0 ? -utcOffsetSeconds : utcOffsetSeconds;
    char text[64];
    std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d%c%02ld'%02ld'", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, sign, offset / 3600, (offset / 60) % 60);
    return text;
}

std::string CurrentPdfDate()
{
    const platform::CivilTime now = platform::StampingTime();
    return FormatPdfDate(now.fields, now.utcOffsetSeconds);
}

std::string DefaultProducer() { return "Corvane Plattero " + std::string(platform::Version()); }

void WriteInfoDictionary(Writer *writer, long number, int generation)
{
    if (!IsValid(writer))
        return;
    WriteFormatted(writer, "%ld %d obj ", number, generation);
    WriteText(writer, " <<");
    static const char *const keyTexts[] = {"/Title ", "/Author ", "/Subject ", "/Keywords ", "/Creator "};
    for (int i = 0; i < 5; ++i) {
        const auto &slot = writer->info.slots[static_cast<std::size_t>(i)];
        if (!slot)
            continue;
        WriteText(writer, keyTexts[i]);
        WriteInfoValue(writer, *slot, number, generation);
    }
    WriteText(writer, "/Producer ");
    const auto &producer = writer->info.slots[static_cast<std::size_t>(InfoSlot::Producer)];
    WriteInfoValue(writer, producer ? *producer : InfoValue{DefaultProducer()}, number, generation);

    for (const auto &[key, value] : writer->info.extra) {
        WriteFormatted(writer, "/%s ", EscapeWriterName(key));
        if (key == "Trapped") {
            WriteChar(writer, '/');
            WriteText(writer, EscapeWriterName(value));
            writer->digest.Update(std::string_view(value.c_str(), value.size() + 1));
        } else {
            WriteInfoValue(writer, InfoValue{value}, number, generation);
        }
        WriteChar(writer, '\r');
    }

    std::string now = CurrentPdfDate();
    const auto &created = writer->info.slots[static_cast<std::size_t>(InfoSlot::CreationDate)];
    WriteDate(writer, "/CreationDate ", created ? created->bytes : now, number, generation);
    WriteDate(writer, "/ModDate ", now, number, generation);
    WriteText(writer, ">> endobj ");
}

} // namespace writer
