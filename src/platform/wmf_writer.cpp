// Windows Metafile records, written word by word in little-endian order.
// Layout of a file: the 22-byte placeable header (key, bounding box, units
// per inch, checksum), the 18-byte metafile header (type, header size,
// version, total size, object count, largest record), the records, EOF.
#include "platform/wmf_writer.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace frtgn::wmf {

namespace {

// Function numbers of the records; record() writes one as the third word of each record, after the
// two words of its size.
constexpr uint16_t kSetBkMode = 0x0102;
constexpr uint16_t kSetMapMode = 0x0103;
constexpr uint16_t kSetWindowOrg = 0x020B;
constexpr uint16_t kSetWindowExt = 0x020C;
constexpr uint16_t kSetTextColor = 0x0209;
constexpr uint16_t kSetTextAlign = 0x012E;
constexpr uint16_t kSelectObject = 0x012D;
constexpr uint16_t kDeleteObject = 0x01F0;
constexpr uint16_t kCreateFontIndirect = 0x02FB;
constexpr uint16_t kCreatePenIndirect = 0x02FA;
constexpr uint16_t kTextOut = 0x0521;
constexpr uint16_t kExtTextOut = 0x0A32;
constexpr uint16_t kMoveTo = 0x0214;
constexpr uint16_t kLineTo = 0x0213;
constexpr uint16_t kEof = 0x0000;
// A mapping mode and not a function number: it lets the width and the height of the picture scale
// independently.
constexpr uint16_t kMapAnisotropic = 8;

// Keeps the low 16 bits in two's complement, so -1 is written as 0xFFFF. Values outside -32768 to
// 32767 do not survive, which is why the constructor limits the picture's size.
uint16_t Word(int v) { return static_cast<uint16_t>(static_cast<int16_t>(v)); }

// Bytes packed two to a word, low byte first, padded with a zero byte.
void AppendBytes(std::vector<uint16_t>& words, std::string_view bytes) {
    // "abc" becomes 0x6261 and 0x0063. As PutWord writes the low byte first, the bytes reach the
    // output in their original order.
    for (size_t i = 0; i < bytes.size(); i += 2) {
        uint16_t lo = static_cast<uint8_t>(bytes[i]);
        uint16_t hi = i + 1 < bytes.size() ? static_cast<uint8_t>(bytes[i + 1]) : 0;
        words.push_back(static_cast<uint16_t>(lo | (hi << 8)));
    }
}

// The bytes are split by arithmetic and not copied from memory, so the output is the same whatever
// the byte order of the machine.
void PutWord(std::vector<uint8_t>& out, uint16_t w) {
    out.push_back(static_cast<uint8_t>(w & 0xFF));
    out.push_back(static_cast<uint8_t>(w >> 8));
}

void PutDword(std::vector<uint8_t>& out, uint32_t d) {
    PutWord(out, static_cast<uint16_t>(d & 0xFFFF));
    PutWord(out, static_cast<uint16_t>(d >> 16));
}

// Windows-1252 positions 0x80..0x9F that are not C1 controls.
constexpr char32_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

// Each character becomes one byte, which is what the text records count. One that Windows-1252
// lacks becomes "?", and so does a malformed byte.
std::string Utf8ToCp1252(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        size_t len;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            len = 4;
        } else {
            out += '?';
            ++i;
            continue;
        }  // a stray continuation byte
        // A character cut off by the end of the text gives a single "?" for all that is left of
        // it.
        if (i + len > s.size()) {
            out += '?';
            break;
        }
        bool valid = true;
        for (size_t k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Only the lead byte is skipped, so the byte that broke the sequence is read again as a
        // possible start of its own.
        if (!valid) {
            out += '?';
            ++i;
            continue;
        }
        i += len;
        // ASCII and the range 0xA0 to 0xFF have the same numbers in both sets: C3 A9 decodes to
        // 0xE9 and is written as that byte.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        char mapped = '?';
        // The position in the table gives the byte: 0x20AC stands at index 0 and becomes 0x80.
        // Code points not found, including the control characters 0x80 to 0x9F, keep the "?".
        for (int k = 0; k < 32; ++k)
            if (kCp1252High[k] != 0 && kCp1252High[k] == cp) mapped = static_cast<char>(0x80 + k);
        out += mapped;
    }
    return out;
}

WmfWriter::WmfWriter(int width, int height, int unitsPerInch)
    : width_(width), height_(height), unitsPerInch_(unitsPerInch) {
    // Width and height go out as signed words and the units per inch as an unsigned one, hence the
    // two different upper limits.
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767 || unitsPerInch <= 0 || unitsPerInch > 65535)
        throw std::invalid_argument("metafile size out of range: " + std::to_string(width) + " x " +
                                    std::to_string(height) + " at " + std::to_string(unitsPerInch) + " units per inch");
    // These three records come before anything a caller can draw, so all later coordinates are
    // read in this window. The mapping mode has to precede the extent, which the fixed modes would
    // ignore.
    const uint16_t mode[] = {kMapAnisotropic};
    record(kSetMapMode, mode);
    const uint16_t org[] = {0, 0};
    record(kSetWindowOrg, org);
    const uint16_t ext[] = {Word(height), Word(width)};  // y first, as every point in a metafile
    record(kSetWindowExt, ext);
}

void WmfWriter::record(uint16_t function, std::span<const uint16_t> params) {
    // The end record must stay the last one, so drawing after finish() throws instead of adding to
    // the body.
    if (finished_) throw std::logic_error("metafile already finished");
    // Sizes count 16-bit words, including the two of the size itself and the function number: a
    // moveTo with two parameters has size 5.
    uint32_t size = static_cast<uint32_t>(3 + params.size());
    body_.push_back(static_cast<uint16_t>(size & 0xFFFF));
    body_.push_back(static_cast<uint16_t>(size >> 16));
    body_.push_back(function);
    body_.insert(body_.end(), params.begin(), params.end());
    // The metafile header names the largest record, so the maximum is kept up as records are
    // added.
    if (size > maxRecordWords_) maxRecordWords_ = size;
}

// A create record holds no handle: a player puts the new object in the lowest free place of its
// table. The same search here makes the returned number agree with the player's, so each create
// record must be matched by exactly one call.
int WmfWriter::allocateSlot() {
    for (size_t i = 0; i < slots_.size(); ++i)
        if (!slots_[i]) {
            slots_[i] = true;
            return static_cast<int>(i);
        }
    // The list grows only when no slot is free and does not shrink, so its size ends up as the
    // largest number of objects in use at once.
    slots_.push_back(true);
    return static_cast<int>(slots_.size() - 1);
}

int WmfWriter::createFont(const LogFont& font) {
    std::vector<uint16_t> p = {Word(font.height), Word(font.width), 0, 0, Word(font.weight)};
    // These fields are single bytes, so they are gathered in a string first and then packed two to
    // a word.
    std::string tail;
    tail += static_cast<char>(font.italic ? 1 : 0);
    tail += static_cast<char>(font.underline ? 1 : 0);
    tail += static_cast<char>(font.strikeout ? 1 : 0);
    tail += '\0';  // ANSI_CHARSET
    tail += '\0';  // OUT_DEFAULT_PRECIS
    tail += '\0';  // CLIP_DEFAULT_PRECIS
    tail += '\0';  // DEFAULT_QUALITY
    tail += static_cast<char>(font.pitchAndFamily);
    // The cut is made after the conversion, when one character is one byte, so it cannot split a
    // character. With the closing zero the name takes at most 32 bytes.
    std::string face = Utf8ToCp1252(font.face).substr(0, 31);
    tail += face;
    tail += '\0';
    AppendBytes(p, tail);
    record(kCreateFontIndirect, p);
    // The slot is taken after the record is written; if record() throws, no handle is used up.
    return allocateSlot();
}

int WmfWriter::createPen(int width, uint32_t color, uint16_t style) {
    // The 32-bit colour is split into two words, the low one first, as in the other little-endian
    // values.
    const uint16_t p[] = {style, Word(width), 0, static_cast<uint16_t>(color & 0xFFFF),
                          static_cast<uint16_t>(color >> 16)};
    record(kCreatePenIndirect, p);
    return allocateSlot();
}

void WmfWriter::selectObject(int handle) {
    // The sign is tested before the conversion to size_t, and a deleted handle is refused just
    // like one that never existed.
    if (handle < 0 || handle >= static_cast<int>(slots_.size()) || !slots_[static_cast<size_t>(handle)])
        throw std::logic_error("metafile object " + std::to_string(handle) + " is not in use");
    const uint16_t p[] = {static_cast<uint16_t>(handle)};
    record(kSelectObject, p);
}

void WmfWriter::deleteObject(int handle) {
    if (handle < 0 || handle >= static_cast<int>(slots_.size()) || !slots_[static_cast<size_t>(handle)])
        throw std::logic_error("metafile object " + std::to_string(handle) + " is not in use");
    const uint16_t p[] = {static_cast<uint16_t>(handle)};
    record(kDeleteObject, p);
    // The slot becomes free for the next create call: with 0, 1 and 2 in use, deleting 1 makes the
    // next font or pen number 1 again.
    slots_[static_cast<size_t>(handle)] = false;
}

void WmfWriter::setTextColor(uint32_t color) {
    const uint16_t p[] = {static_cast<uint16_t>(color & 0xFFFF), static_cast<uint16_t>(color >> 16)};
    record(kSetTextColor, p);
}

void WmfWriter::setBkMode(bool transparent) {
    // The Windows background modes: 1 leaves what lies behind the text visible, 2 fills it with
    // the background colour.
    const uint16_t p[] = {static_cast<uint16_t>(transparent ? 1 : 2)};
    record(kSetBkMode, p);
}

void WmfWriter::setTextAlign(uint16_t align) {
    const uint16_t p[] = {align};
    record(kSetTextAlign, p);
}

void WmfWriter::textOut(int x, int y, std::string_view text) {
    std::string bytes = Utf8ToCp1252(text);
    // A text without characters writes no record at all.
    if (bytes.empty()) return;
    std::vector<uint16_t> p = {Word(static_cast<int>(bytes.size()))};
    // The padding to a full word matters here because the position follows the text. "abc" takes
    // two words, which with length, y and x makes five parameters.
    AppendBytes(p, bytes);
    p.push_back(Word(y));
    p.push_back(Word(x));
    record(kTextOut, p);
}

void WmfWriter::extTextOut(int x, int y, std::string_view text, std::span<const int16_t> advances) {
    std::string bytes = Utf8ToCp1252(text);
    if (bytes.empty()) return;
    // Advances are matched against the converted bytes, not the UTF-8 input: "é" is two bytes
    // coming in but needs one advance. A character replaced by "?" needs one too.
    if (!advances.empty() && advances.size() != bytes.size())
        throw std::invalid_argument("ExtTextOut needs one advance per character");
    // The position comes before the text here, whereas textOut puts it after.
    std::vector<uint16_t> p = {Word(y), Word(x), Word(static_cast<int>(bytes.size())), 0 /*no rectangle*/};
    AppendBytes(p, bytes);
    for (int16_t a : advances) p.push_back(static_cast<uint16_t>(a));
    record(kExtTextOut, p);
}

void WmfWriter::moveTo(int x, int y) {
    // The y coordinate goes first, as in the window records.
    const uint16_t p[] = {Word(y), Word(x)};
    record(kMoveTo, p);
}

void WmfWriter::lineTo(int x, int y) {
    const uint16_t p[] = {Word(y), Word(x)};
    record(kLineTo, p);
}

std::vector<uint8_t> WmfWriter::finish() {
    // The end record is added once, so a further call, such as save() after finish(), gives the
    // same bytes again.
    if (!finished_) {
        record(kEof, {});
        finished_ = true;
    }
    std::vector<uint8_t> out;
    // Ten words, to which the checksum adds an eleventh, making 22 bytes. The box starts at 0, 0
    // and ends at width and height; the units per inch are cast directly because they may exceed
    // what Word() can hold.
    const uint16_t placeable[10] = {
        0xCDD7, 0x9AC6, 0 /*hmf*/, 0, 0, Word(width_), Word(height_), static_cast<uint16_t>(unitsPerInch_),
        0,      0 /*reserved*/};
    uint16_t checksum = 0;
    // The checksum is the exclusive or of the ten words before it, so it must be computed after
    // they are all set.
    for (uint16_t w : placeable) checksum ^= w;
    for (uint16_t w : placeable) PutWord(out, w);
    PutWord(out, checksum);

    const uint32_t headerWords = 9;
    PutWord(out, 1);  // memory metafile
    PutWord(out, headerWords);
    PutWord(out, 0x0300);
    // The total is in words and leaves out the placeable header, which stands before the metafile
    // proper.
    PutDword(out, headerWords + static_cast<uint32_t>(body_.size()));
    // The size of the slot list, not the number of objects created: a player needs a table just
    // large enough for those in use together.
    PutWord(out, static_cast<uint16_t>(slots_.size()));
    PutDword(out, maxRecordWords_);
    PutWord(out, 0);
    for (uint16_t w : body_) PutWord(out, w);
    return out;
}

void WmfWriter::save(const std::string& path) {
    // The bytes are made before the file is opened, so the writer is finished and takes no more
    // records even if opening fails.
    std::vector<uint8_t> bytes = finish();
    // Binary mode keeps a byte 0x0A from being expanded to two bytes on Windows, which would shift
    // everything after it. An existing file is emptied first.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("cannot create the page picture " + path + ": " + std::strerror(errno));
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write the page picture " + path + ": " + std::strerror(errno));
}

}  // namespace frtgn::wmf
