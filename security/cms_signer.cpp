#include "security/cms_signer.h"

#include <vector>

namespace security {

namespace {

constexpr int kMostElements = 4096;

// One DER element: its tag, its whole encoding and its content.
struct Element {
    unsigned char tag = 0;
    std::string_view whole;
    std::string_view content;
};

// The element at the start of `bytes`; `rest` gets what follows it.
std::optional<Element> ReadElement(std::string_view bytes, std::string_view *rest = nullptr)
{
    if (bytes.size() < 2)
        return std::nullopt;
    const auto tag = static_cast<unsigned char>(bytes[0]);
    if ((tag & 0x1F) == 0x1F)
        return std::nullopt; // high tag numbers do not occur in what we read
    std::size_t pos = 1;
    const auto first = static_cast<unsigned char>(bytes[pos++]);
    std::size_t length = 0;
    if (first < 0x80) {
        length = first;
    } else {
        const std::size_t octets = first & 0x7F;
        if (octets == 0 || octets > 4 || pos + octets > bytes.size())
            return std::nullopt; // indefinite or absurd lengths are not DER
        for (std::size_t i = 0; i < octets; ++i)
            length = (length << 8) | static_cast<unsigned char>(bytes[pos++]);
    }
    if (length > bytes.size() - pos)
        return std::nullopt;
    Element element{tag, bytes.substr(0, pos + length), bytes.substr(pos, length)};
    if (rest)
        *rest = bytes.substr(pos + length);
    return element;
}

std::vector<Element> Children(std::string_view content)
{
    std::vector<Element> children;
    while (!content.empty() && children.size() < kMostElements) {
        auto child = ReadElement(content, &content);
        if (!child)
            break;
        children.push_back(*child);
    }
    return children;
}

constexpr unsigned char kSequence = 0x30, kSet = 0x31, kOid = 0x06, kInteger = 0x02;
constexpr std::string_view kSignedDataOid("\x2A\x86\x48\x86\xF7\x0D\x01\x07\x02", 9);
constexpr std::string_view kCommonNameOid("\x55\x04\x03", 3);
constexpr std::string_view kSigningTimeOid("\x2A\x86\x48\x86\xF7\x0D\x01\x09\x05", 9);

std::string Utf8FromBmp(std::string_view bytes)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const unsigned code = (static_cast<unsigned char>(bytes[i]) << 8) | static_cast<unsigned char>(bytes[i + 1]);
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

// Control characters never reach a note.
std::string Printable(std::string text)
{
    for (char &c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return text;
}

// The CN of an X.501 Name (a sequence of sets of type-value pairs).
std::string CommonName(const Element &name)
{
    for (const Element &set : Children(name.content)) {
        for (const Element &pair : Children(set.content)) {
            const auto parts = Children(pair.content);
            if (parts.size() != 2 || parts[0].tag != kOid || parts[0].content != kCommonNameOid)
                continue;
            if (parts[1].tag == 0x1E)
                return Printable(Utf8FromBmp(parts[1].content));
            return Printable(std::string(parts[1].content));
        }
    }
    return {};
}

std::string TimeText(const Element &time)
{
    std::string digits(time.content);
    if (time.tag == 0x17 && digits.size() >= 12) // UTCTime: two-digit years, 1950 to 2049
        digits = (digits[0] >= '5' ? "19" : "20") + digits;
    else if (time.tag != 0x18 || digits.size() < 14)
        return {};
    for (std::size_t i = 0; i < 14; ++i)
        if (digits[i] < '0' || digits[i] > '9')
            return {};
    return digits.substr(0, 4) + "-" + digits.substr(4, 2) + "-" + digits.substr(6, 2) + " " + digits.substr(8, 2) +
           ":" + digits.substr(10, 2) + ":" + digits.substr(12, 2) + " UTC";
}

std::string SigningTime(const Element &signerInfo)
{
    for (const Element &part : Children(signerInfo.content)) {
        if (part.tag != 0xA0) // [0] signed attributes
            continue;
        for (const Element &attribute : Children(part.content)) {
            const auto fields = Children(attribute.content);
            if (fields.size() != 2 || fields[0].content != kSigningTimeOid || fields[1].tag != kSet)
                continue;
            const auto values = Children(fields[1].content);
            if (!values.empty())
                return TimeText(values[0]);
        }
    }
    return {};
}

// The certificate's serial number and issuer, and its subject.
struct CertificateNames {
    std::string_view serial, issuer;
    Element subject;
};

std::optional<CertificateNames> NamesOf(const Element &certificate)
{
    const auto parts = Children(certificate.content);
    if (parts.empty() || parts[0].tag != kSequence)
        return std::nullopt;
    auto fields = Children(parts[0].content);
    std::size_t i = !fields.empty() && fields[0].tag == 0xA0 ? 1 : 0; // [0] version
    if (fields.size() < i + 5 || fields[i].tag != kInteger)
        return std::nullopt;
    return CertificateNames{fields[i].content, fields[i + 2].whole, fields[i + 4]};
}

} // namespace

std::optional<CmsSigner> ReadCmsSigner(std::string_view der)
{
    auto contentInfo = ReadElement(der);
    if (!contentInfo || contentInfo->tag != kSequence)
        return std::nullopt;
    const auto info = Children(contentInfo->content);
    if (info.size() < 2 || info[0].tag != kOid || info[0].content != kSignedDataOid || info[1].tag != 0xA0)
        return std::nullopt;
    auto signedData = ReadElement(info[1].content);
    if (!signedData || signedData->tag != kSequence)
        return std::nullopt;
    std::vector<Element> certificates;
    std::optional<Element> signerInfo;
    for (const Element &part : Children(signedData->content)) {
        if (part.tag == 0xA0)
            certificates = Children(part.content);
        else if (part.tag == kSet) {
            auto infos = Children(part.content);
            if (!infos.empty() && infos[0].tag == kSequence)
                signerInfo = infos[0];
        }
    }
    CmsSigner signer;
    std::optional<Element> subject;
    if (signerInfo) {
        signer.signingTime = SigningTime(*signerInfo);
        const auto fields = Children(signerInfo->content);
        // The signer identified by issuer and serial number, as most signers do.
        if (fields.size() > 1 && fields[1].tag == kSequence) {
            const auto sid = Children(fields[1].content);
            for (const Element &certificate : certificates) {
                auto names = NamesOf(certificate);
                if (names && sid.size() == 2 && sid[0].whole == names->issuer && sid[1].content == names->serial)
                    subject = names->subject;
            }
        }
    }
    if (!subject && !certificates.empty()) {
        if (auto names = NamesOf(certificates.front()))
            subject = names->subject;
    }
    if (subject)
        signer.commonName = CommonName(*subject);
    return signer;
}

} // namespace security
