/*
 * Sorts a line by narrowing it step by step: outer blanks and leading tag blocks are cut off, the
 * part after '*' is split away, the address picks the form, and a checksum is compared before
 * fields become bytes. The helpers work on views into the caller's text, so only the result's
 * bytes are copied. A line that ends early in any of these steps comes back with byteCount 0, and
 * its kind says why.
 */
#include "seatalk/sentences/sentence_line.h"

#include <optional>

namespace skerrow {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The value of one hex digit, or -1.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// One or two hex digits.
std::optional<std::uint8_t> HexByte(std::string_view field) {
    // Refusing a third digit keeps value at 255 or less, so the cast below loses nothing: "AF"
    // gives 10 * 16 + 15 = 175.
    if (field.empty() || field.size() > 2) return std::nullopt;
    int value = 0;
    for (const char c : field) {
        const int digit = HexDigit(c);
        if (digit < 0) return std::nullopt;
        value = value * 16 + digit;
    }
    return static_cast<std::uint8_t>(value);
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Only `text` is folded, so `upper` must already be in capitals or nothing with letters would
// match.
bool SameLetters(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (Upper(text[i]) != upper[i]) return false;
    }
    return true;
}

bool IsAlphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A talker and sentence ("GPRMC") or a proprietary address ("PSMDST").
bool IsAddress(std::string_view address) {
    if (address.empty()) return false;
    for (const char c : address) {
        if (!IsAlphanumeric(c)) return false;
    }
    return true;
}

bool ChecksumMatches(std::string_view body, std::string_view written) {
    // HexByte alone would take a single digit; the size test makes "*5" a mismatch even where
    // "*05" would match.
    const std::optional<std::uint8_t> expected =
        written.size() == 2 ? HexByte(written) : std::nullopt;
    if (!expected) return false;
    std::uint8_t sum = 0;
    for (const char c : body) sum = static_cast<std::uint8_t>(sum ^ static_cast<std::uint8_t>(c));
    return sum == *expected;
}

// The next comma-separated field of `fields`, removed from it.
std::string_view NextField(std::string_view& fields) {
    const std::size_t comma = fields.find(',');
    const std::string_view field = fields.substr(0, comma);
    fields.remove_prefix(comma == std::string_view::npos ? fields.size() : comma + 1);
    return field;
}

// The datagram's bytes, one a field; NotNmea when a field is not a byte.
SentenceLine ReadBytes(SentenceKind kind, std::string_view fields) {
    SentenceLine line;
    line.kind = SentenceKind::NotNmea;
    if (fields.empty()) return line;
    std::size_t count = 0;
    for (;;) {
        // Looked up before NextField removes the comma: after "01," the rest is empty, yet an
        // empty field still follows, and it makes the line NotNmea.
        const bool last = fields.find(',') == std::string_view::npos;
        const std::optional<std::uint8_t> value = HexByte(NextField(fields));
        // Bytes before the bad field may already be stored, but kind is still NotNmea and
        // byteCount 0, so they do not count.
        if (!value) return line;
        // Bytes past the array are still checked and counted: twenty fields give byteCount 20 with
        // 18 stored, so a loop over bytes must stop at the array's size.
        if (count < kMaxDatagramLength) line.bytes[count] = *value;
        ++count;
        if (last) break;
    }
    line.kind = kind;
    line.byteCount = count;
    return line;
}

SentenceLine OfKind(SentenceKind kind) {
    SentenceLine line;
    line.kind = kind;
    return line;
}

}  // namespace

SentenceLine ReadSentenceLine(std::string_view text) {
    text = Trimmed(text);
    if (text.empty()) return OfKind(SentenceKind::Blank);
    // Several tag blocks may follow one another. front() needs a non-empty view, hence the return
    // as soon as a block leaves nothing behind it.
    while (text.front() == '\\') {
        const std::size_t close = text.find('\\', 1);
        if (close == std::string_view::npos) return OfKind(SentenceKind::NotNmea);
        text.remove_prefix(close + 1);
        if (text.empty()) return OfKind(SentenceKind::NotNmea);
    }
    if (text.front() != '$' && text.front() != '!') return OfKind(SentenceKind::NotNmea);

    std::string_view body = text.substr(1);
    std::optional<std::string_view> checksum;
    if (const std::size_t star = body.find('*'); star != std::string_view::npos) {
        checksum = body.substr(star + 1);
        body = body.substr(0, star);
    }
    std::string_view fields = body;
    const std::string_view address = NextField(fields);
    const bool stalk = SameLetters(address, "STALK");
    const bool psmdst = SameLetters(address, "PSMDST");
    if (!stalk && !psmdst) {
        // Decided before the checksum is compared, so another sentence is OtherNmea even when its
        // checksum is wrong.
        return OfKind(IsAddress(address) ? SentenceKind::OtherNmea : SentenceKind::NotNmea);
    }
    if (checksum && !ChecksumMatches(body, *checksum)) return OfKind(SentenceKind::BadChecksum);
    if (stalk) return ReadBytes(SentenceKind::Stalk, fields);

    // A one-letter first field is the multiplexer's flag. MiniPlex writes bytes
    // with two digits, so a lone "C" is the flag, not the byte 0C.
    std::string_view rest = fields;
    // Taken from a copy, so that `fields` still starts with this field when it turns out to be a
    // byte and not a flag.
    const std::string_view first = NextField(rest);
    if (SameLetters(first, "C")) return OfKind(SentenceKind::SentByConverter);
    if (SameLetters(first, "R")) return ReadBytes(SentenceKind::Psmdst, rest);
    return ReadBytes(SentenceKind::Psmdst, fields);
}

}  // namespace skerrow
