// SPDX-License-Identifier: AGPL-3.0-or-later
#include "documents/file_name_bytes.h"

namespace sorin {

namespace {

/// Where the bytes that are not UTF-8 go: byte b (0x80..0xFF) is the lone surrogate kEscape + b.
constexpr char16_t kEscape = 0xDC00;

/// The length of the valid UTF-8 sequence at `p` (before `end`) and its code point, or 0.
int utf8Sequence(const unsigned char *p, const unsigned char *end, char32_t *codePoint)
{
    // Reads the first byte unchecked, so the caller makes sure that `p` is before `end`, as the
    // loop in decode() does.
    const unsigned char lead = p[0];
    int length = 0;
    char32_t value = 0;
    char32_t least = 0; // the smallest code point this length may encode (no overlong forms)
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the name counts as invalid before its later bytes are
    // read.
    if (end - p < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (p[i] & 0x3F);
    }
    // Both refusals keep the way back exact. ED B2 80 would give U+DC80, which encode() turns into
    // the single byte 80; the overlong C0 AF would give "/", which encode() writes as 2F.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *codePoint = value;
    return length;
}

void appendUtf8(QByteArray &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace

QString FileNameBytes::decode(const QByteArray &bytes)
{
    QString name;
    // Enough for the whole name: a byte gives at most one UTF-16 unit, and a four-byte sequence
    // gives two.
    name.reserve(bytes.size());
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto *end = p + bytes.size();
    while (p < end) {
        char32_t c = 0;
        const int length = utf8Sequence(p, end, &c);
        if (length == 0) {
            // ASCII is a valid sequence of one, so `*p` is 0x80 or more here: a Latin-1 E9 becomes
            // U+DCE9. Only this byte is passed over, since a valid sequence may start at the next
            // one.
            name += QChar(char16_t(kEscape + *p));
            ++p;
            continue;
        }
        if (c >= 0x10000) {
            name += QChar(QChar::highSurrogate(c));
            name += QChar(QChar::lowSurrogate(c));
        } else {
            name += QChar(char16_t(c));
        }
        p += length;
    }
    return name;
}

QByteArray FileNameBytes::encode(const QString &name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i].unicode();
        // The low half is consumed together with the high one, because it may look like an escaped
        // byte: U+1F480 is D83D DC80, and its second unit read alone would become the byte 80.
        if (QChar::isHighSurrogate(unit) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            appendUtf8(bytes, QChar::surrogateToUcs4(unit, name[i + 1].unicode()));
            ++i;
        } else if (unit >= kEscape + 0x80 && unit <= kEscape + 0xFF) {
            bytes += char(unit - kEscape);
        } else if (QChar::isSurrogate(unit)) {
            appendUtf8(bytes, QChar::ReplacementCharacter);
        } else {
            appendUtf8(bytes, unit);
        }
    }
    return bytes;
}

} // namespace sorin
