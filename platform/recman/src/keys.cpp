/*
 * Turns key definitions into byte strings that compare with memcmp in the key's own order, and
 * moves those definitions to and from their 16-byte-per-segment form. parseSegment, writeSegment,
 * keyFromSpec and KeyDef::spec convert between bytes and KeyDef; finishKey then fills in the
 * derived fields, and validateKey checks a definition against a record length. encodeSegment does
 * the per-segment work in three steps: first a type rule, then collation for string types, then
 * inversion for descending segments. encodeRecordKey reads segments at their record positions,
 * while encodeBufferKey reads them packed one after another. In both, the output is the segments'
 * encodings concatenated, rawLength bytes in all.
 */
#include "keys.hpp"

#include <cstring>

#include "recman.h"

namespace recman {

namespace {

// Little-endian: bytes 0x34, 0x12 give 0x1234.
uint16_t rd16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
void wr16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

bool validIntWidth(int n)
{
    return n == 1 || n == 2 || n == 4 || n == 8;
}

// A letter of the callers' code page (Windows-1252) in upper case: a-z,
// the accented letters 0xE0-0xFE, the three at 0x9A, 0x9C, 0x9E and 0xFF
// (its capital is 0x9F); 0xF7 (a division sign) and 0xDF, 0xB5, 0x83
// (letters without a capital in the code page) stay.
uint8_t upperLetter(uint8_t c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return uint8_t(c - 0x20);
    if (c == 0x9A || c == 0x9C || c == 0x9E)
        return uint8_t(c - 0x10);
    if (c == 0xFF)
        return 0x9F;
    return c;
}

// Encodes one segment's bytes `in` (little-endian for numbers) into `out`.
void encodeSegment(const Segment& s, const std::vector<uint8_t>& acs, const uint8_t* in,
                   uint8_t* out)
{
    const int n = s.length;
    // Without KF_EXTENDED the type byte is ignored and the segment compares as a plain string.
    const int type = (s.flags & KF_EXTENDED) ? int(s.type) : int(KT_STRING);
    switch (type) {
        // Worked example, 2-byte signed: -1 (FF FF) becomes 7F FF, and 1 (01 00 little-endian)
        // becomes 80 01. So -1 sorts before 1 under memcmp. Autoincrement values are treated as
        // signed.
        case KT_INTEGER:
        case KT_AUTOINC:
        case KT_UNSIGNED:
            // big-endian; signed values get their sign bit flipped
            for (int i = 0; i < n; ++i)
                out[i] = in[n - 1 - i];
            if (type != KT_UNSIGNED)
                out[0] ^= 0x80;
            break;
        // Negative floats have every bit inverted, so a larger magnitude sorts lower. Positive
        // floats only have the sign bit set, which puts them above every negative.
        case KT_FLOAT: {
            uint8_t be[8];
            for (int i = 0; i < n; ++i)
                be[i] = in[n - 1 - i];
            // -0.0 (80 00 ...) is cleared to all zeros here, then gets its sign bit flipped like
            // +0.0. Both end up as 80 00 ....
            bool zero = true;  // -0.0 and 0.0 are one value
            for (int i = 0; i < n; ++i)
                if ((i == 0 ? (be[i] & 0x7f) : be[i]) != 0)
                    zero = false;
            if (zero)
                be[0] = 0;
            if (be[0] & 0x80) {
                for (int i = 0; i < n; ++i)
                    be[i] = uint8_t(~be[i]);
            } else {
                be[0] ^= 0x80;
            }
            std::memcpy(out, be, n);
            break;
        }
        // Bytes after the first NUL become zero, so "ab\0x" and "ab\0y" encode alike.
        case KT_ZSTRING: {
            bool cut = false;
            for (int i = 0; i < n; ++i) {
                if (!cut && in[i] == 0)
                    cut = true;
                out[i] = cut ? 0 : in[i];
            }
            break;
        }
        default:
            std::memcpy(out, in, n);
            break;
    }
    // Collation touches string types only. An alternate collating sequence wins over KF_NO_CASE
    // when both flags are set. The table's 256 entries start at offset 9, after the 9-byte header
    // that defaultAcs writes. An acs of the wrong size falls back to the default table.
    if (type == KT_STRING || type == KT_ZSTRING) {
        if (s.flags & KF_ALT_COLLATE) {
            const uint8_t* table =
                acs.size() == kAcsSize ? acs.data() + 9 : defaultAcs().data() + 9;
            for (int i = 0; i < n; ++i)
                out[i] = table[out[i]];
        } else if (s.flags & KF_NO_CASE) {
            for (int i = 0; i < n; ++i)
                out[i] = upperLetter(out[i]);
        }
    }
    // Applied last, to the already collated bytes, so memcmp order is exactly reversed for this
    // segment.
    if (s.flags & KF_DESCENDING)
        for (int i = 0; i < n; ++i)
            out[i] = uint8_t(~out[i]);
}

}  // namespace

// Only bytes 0-5, 10 and 11 are read; the other bytes of the 16 are ignored.
Segment parseSegment(const uint8_t* p)
{
    Segment s;
    s.position = rd16(p);
    s.length = rd16(p + 2);
    s.flags = rd16(p + 4);
    s.type = p[10];
    s.nullValue = p[11];
    return s;
}

void writeSegment(const Segment& s, uint8_t* p)
{
    // Zeroing first leaves the unused bytes of the 16 at zero.
    std::memset(p, 0, kSegSize);
    wr16(p, s.position);
    wr16(p + 2, s.length);
    wr16(p + 4, s.flags);
    p[10] = s.type;
    p[11] = s.nullValue;
}

bool KeyDef::usesAcs() const
{
    for (const auto& s : segs)
        if (s.flags & KF_ALT_COLLATE)
            return true;
    return false;
}

// The ACS is appended once, after all segments, and only when some segment collates by it;
// keyFromSpec expects it in that place.
std::vector<uint8_t> KeyDef::spec() const
{
    std::vector<uint8_t> out(segs.size() * kSegSize);
    for (size_t i = 0; i < segs.size(); ++i)
        writeSegment(segs[i], out.data() + i * kSegSize);
    if (usesAcs()) {
        if (acs.size() == kAcsSize)
            out.insert(out.end(), acs.begin(), acs.end());
        else
            out.insert(out.end(), defaultAcs().begin(), defaultAcs().end());
    }
    return out;
}

// rawLength is 0 for a key without segments. The key-wide flags come from the first segment only.
// The default ACS is filled in here, so spec and encodeSegment use the same table.
void finishKey(KeyDef& k)
{
    k.rawLength = 0;
    for (const auto& s : k.segs)
        k.rawLength += s.length;
    if (k.segs.empty())
        return;
    const uint16_t f = k.segs[0].flags;
    k.duplicates = f & KF_DUPLICATES;
    k.modifiable = f & KF_MODIFIABLE;
    k.supplemental = f & KF_SUPPLEMENTAL;
    k.autoinc = false;
    for (const auto& s : k.segs)
        if ((s.flags & KF_EXTENDED) && s.type == KT_AUTOINC)
            k.autoinc = true;
    if (k.usesAcs() && k.acs.size() != kAcsSize)
        k.acs.assign(defaultAcs().begin(), defaultAcs().end());
}

// Returns the first failure in segment order. Positions are 1-based, so a segment at position 5 of
// length 4 needs a record of at least 8 bytes. An autoincrement segment must be the key's only
// segment and must not allow duplicates. The total length is checked only after every segment
// passed.
int validateKey(const KeyDef& k, int recordLength)
{
    if (k.segs.empty())
        return B_INVALID_KEY_POSITION;
    int total = 0;
    for (const auto& s : k.segs) {
        if (s.length == 0)
            return B_INVALID_KEY_LENGTH;
        if (s.position == 0 || int(s.position) + int(s.length) - 1 > recordLength)
            return B_INVALID_KEY_POSITION;
        total += s.length;
        const int type = (s.flags & KF_EXTENDED) ? int(s.type) : int(KT_STRING);
        switch (type) {
            case KT_STRING:
            case KT_ZSTRING:
                break;
            case KT_INTEGER:
            case KT_UNSIGNED:
                if (!validIntWidth(s.length))
                    return B_INVALID_KEY_LENGTH;
                break;
            case KT_AUTOINC:
                if (s.length != 2 && s.length != 4 && s.length != 8)
                    return B_INVALID_KEY_LENGTH;
                if (k.segs.size() != 1 || (s.flags & KF_DUPLICATES))
                    return B_INVALID_KEY_FLAGS;
                break;
            case KT_FLOAT:
                if (s.length != 4 && s.length != 8)
                    return B_INVALID_KEY_LENGTH;
                break;
            default:
                return B_INVALID_KEY_TYPE;
        }
    }
    if (total > kMaxKeyLength)
        return B_INVALID_KEY_LENGTH;
    return 0;
}

// Segments are read until one lacks KF_SEGMENTED or fewer than 16 bytes remain; a trailing partial
// segment is ignored.
bool keyFromSpec(const uint8_t* p, int n, KeyDef& out)
{
    out = KeyDef();
    int off = 0;
    while (off + kSegSize <= n) {
        Segment s = parseSegment(p + off);
        off += kSegSize;
        out.segs.push_back(s);
        if (!(s.flags & KF_SEGMENTED))
            break;
    }
    if (out.segs.empty())
        return false;
    if (out.usesAcs()) {
        // The ACS is taken only when all 265 bytes follow and the first is 0xAC. Otherwise
        // finishKey substitutes the default table.
        if (off + kAcsSize <= n && p[off] == 0xAC)
            out.acs.assign(p + off, p + off + kAcsSize);
    }
    finishKey(out);
    return true;
}

// Built on first call: header byte, an 8-byte name, then upperLetter of each byte value 0-255.
const std::array<uint8_t, kAcsSize>& defaultAcs()
{
    static const std::array<uint8_t, kAcsSize> table = [] {
        std::array<uint8_t, kAcsSize> t{};
        t[0] = 0xAC;
        std::memcpy(t.data() + 1, "UPPER   ", 8);
        for (int c = 0; c < 256; ++c)
            t[9 + c] = upperLetter(uint8_t(c));
        return t;
    }();
    return table;
}

std::string encodeRecordKey(const KeyDef& k, const uint8_t* rec, size_t len)
{
    std::string out;
    encodeRecordKey(k, rec, len, out);
    return out;
}

// out is resized to rawLength and reused, so a caller keeping it avoids reallocation. A short
// record is padded: for position 9, length 4 and len 10, start is 8, so 2 bytes are copied and 2
// zeros follow.
void encodeRecordKey(const KeyDef& k, const uint8_t* rec, size_t len, std::string& out)
{
    out.resize(size_t(k.rawLength));
    uint8_t* o = reinterpret_cast<uint8_t*>(out.data());
    uint8_t tmp[kMaxKeyLength + 8];
    for (const auto& s : k.segs) {
        const size_t start = size_t(s.position) - 1;
        const uint8_t* in = rec + start;
        if (start + s.length > len) {  // short record: missing bytes are zero
            std::memset(tmp, 0, s.length);
            if (start < len)
                std::memcpy(tmp, rec + start, len - start);
            in = tmp;
        }
        encodeSegment(s, k.acs, in, o);
        o += s.length;
    }
}

std::string encodeBufferKey(const KeyDef& k, const uint8_t* key)
{
    std::string out;
    encodeBufferKey(k, key, out);
    return out;
}

// key must hold rawLength bytes, with segments in definition order and no gaps.
void encodeBufferKey(const KeyDef& k, const uint8_t* key, std::string& out)
{
    out.resize(size_t(k.rawLength));
    uint8_t* o = reinterpret_cast<uint8_t*>(out.data());
    for (const auto& s : k.segs) {
        encodeSegment(s, k.acs, key, o);
        key += s.length;
        o += s.length;
    }
}

// The unencoded bytes, zero-filled past the record's end as encodeRecordKey does. out needs
// rawLength bytes.
void extractRawKey(const KeyDef& k, const uint8_t* rec, size_t len, uint8_t* out)
{
    for (const auto& s : k.segs) {
        const size_t start = size_t(s.position) - 1;
        if (start + s.length <= len)
            std::memcpy(out, rec + start, s.length);
        else
            for (size_t i = 0; i < s.length; ++i)
                out[i] = start + i < len ? rec[start + i] : 0;
        out += s.length;
    }
}

// Little-endian read, then sign extension for widths under 8: 2-byte FF FF gives -1.
int64_t readAutoinc(const Segment& s, const uint8_t* rec)
{
    const uint8_t* p = rec + s.position - 1;
    uint64_t v = 0;
    for (int i = s.length - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    if (s.length < 8 && (v >> (s.length * 8 - 1)) & 1)
        v |= ~uint64_t(0) << (s.length * 8);
    return int64_t(v);
}

// Only the low s.length bytes are stored, little-endian; higher bits of v are dropped.
void writeAutoinc(const Segment& s, uint8_t* rec, int64_t v)
{
    uint8_t* p = rec + s.position - 1;
    uint64_t u = uint64_t(v);
    for (int i = 0; i < s.length; ++i) {
        p[i] = uint8_t(u);
        u >>= 8;
    }
}

}  // namespace recman
