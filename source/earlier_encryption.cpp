#include "source/earlier_encryption.h"

#include "source/value_text.h"
#include "source/text_scan.h"
#include "source/xref_chain.h"

#include <Object.h>
#include <XRef.h>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace writer {

namespace {

// Reads up to `count` bytes at `offset`, going on after short reads.
std::size_t ReadAtDescriptor(int descriptor, std::int64_t offset, char *bytes, std::size_t count)
{
    std::size_t total = 0;
    while (total < count) {
        const ssize_t n = pread(descriptor, bytes + total, count - total, offset + static_cast<std::int64_t>(total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        total += static_cast<std::size_t>(n);
    }
    return total;
}

std::int64_t LastStartxref(const ReadAtFunction &readAt, std::int64_t length)
{
    const std::int64_t tail = std::min<std::int64_t>(length, 2048);
    std::string bytes(static_cast<std::size_t>(tail), '\0');
    bytes.resize(readAt(length - tail, bytes.data(), bytes.size()));
    const std::size_t pos = bytes.rfind("startxref");
    if (pos == std::string::npos)
        return 0;
    long long value = 0;
    if (ReadNumber(bytes, pos + 9, &value) == kNotFound || value <= 0 || value >= length)
        return 0;
    return value;
}

std::string StringOf(const Object &object)
{
    if (!object.isString())
        return {};
    const GooString *string = object.getString();
    return std::string(string->c_str(), static_cast<std::size_t>(string->getLength()));
}

} // namespace

std::optional<std::string> SectionNamingEarlierEncryption(int descriptor, std::int64_t length, XRef *xref)
{
    Object *trailer = xref ? xref->getTrailerDict() : nullptr;
    if (!trailer || !trailer->isDict() || xref->isEncrypted())
        return std::nullopt;
    // Only a file of several revisions can have forgotten it.
    const Object &prev = trailer->dictLookupNF("Prev");
    if (!prev.isInt() && !prev.isInt64())
        return std::nullopt;
    const auto readAt = [descriptor](std::int64_t offset, char *bytes, std::size_t count) {
        return ReadAtDescriptor(descriptor, offset, bytes, count);
    };
    const std::int64_t start = LastStartxref(readAt, length);
    if (start <= 0)
        return std::nullopt;
    const XrefChain chain = ReadXrefChain(readAt, length, start);
    if (chain.encryptValue.empty() || chain.encryptInNewest)
        return std::nullopt;

    std::string section = "\nxref\n0 1\n0000000000 65535 f \ntrailer\n<< ";
    section += "/Size " + std::to_string(xref->getNumObjects()) + " ";
    section += "/Root " + std::to_string(xref->getRootNum()) + " " + std::to_string(xref->getRootGen()) + " R ";
    const Object &info = trailer->dictLookupNF("Info");
    if (info.isRef())
        section += "/Info " + std::to_string(info.getRefNum()) + " " + std::to_string(info.getRefGen()) + " R ";
    Object ids = trailer->dictLookup("ID");
    if (ids.isArray() && ids.arrayGetLength() == 2) {
        section += "/ID [<" + HexString(StringOf(ids.arrayGet(0)), true) + "><" +
                   HexString(StringOf(ids.arrayGet(1)), true) + ">] ";
    }
    section += "/Encrypt " + chain.encryptValue + " ";
    section += "/Prev " + std::to_string(start) + " >>\nstartxref\n" + std::to_string(length + 1) + "\n%%EOF\n";
    return section;
}

} // namespace writer
