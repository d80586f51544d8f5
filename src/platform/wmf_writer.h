// A small writer of Windows Metafiles: the page pictures of the report.
// It writes the placeable header (so a reader knows the picture's size in
// inches), the standard metafile header and the handful of records a text
// report needs: fonts, pens, text colour and alignment, text output and
// straight lines. Coordinates are logical units (the report uses
// thousandths of an inch); texts are written in the Windows ANSI code page.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace frtgn::wmf {

// The fields of a LOGFONT that a metafile carries.
struct LogFont {
    std::string face;  // UTF-8; stored as ANSI, at most 31 bytes
    int height = 0;    // negative: character (em) height in logical units
    int width = 0;     // average character width, 0 lets the reader choose
    int weight = 400;  // 400 normal, 700 bold
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    uint8_t pitchAndFamily = 0;  // FIXED_PITCH | FF_MODERN = 0x31 for a typewriter face
};

// Text alignment flags of SetTextAlign.
enum TextAlign : uint16_t {
    kAlignLeft = 0,
    kAlignRight = 2,
    kAlignCenter = 6,
    kAlignTop = 0,
    kAlignBaseline = 24,
};

// A COLORREF from red, green and blue.
constexpr uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t{r} | (uint32_t{g} << 8) | (uint32_t{b} << 16);
}

// UTF-8 to Windows-1252; characters outside the code page become '?'.
std::string Utf8ToCp1252(std::string_view utf8);

class WmfWriter {
public:
    // A picture of width x height logical units, `unitsPerInch` of them to
    // the inch (1000 for thousandths). Both sizes must fit in 16 bits.
    WmfWriter(int width, int height, int unitsPerInch = 1000);

    // Object handles are slots of the metafile's object table; a deleted
    // object frees its slot for the next one, as a reader expects.
    int createFont(const LogFont& font);
    int createPen(int width, uint32_t color, uint16_t style = 0 /*PS_SOLID*/);
    void selectObject(int handle);
    void deleteObject(int handle);

    void setTextColor(uint32_t color);
    void setBkMode(bool transparent);
    void setTextAlign(uint16_t align);

    // `text` is UTF-8. TextOut is enough for proportional faces; ExtTextOut
    // with advances pins every character cell, so a typewriter layout keeps
    // its columns whatever face the reader substitutes.
    void textOut(int x, int y, std::string_view text);
    void extTextOut(int x, int y, std::string_view text, std::span<const int16_t> advances = {});
    void moveTo(int x, int y);
    void lineTo(int x, int y);

    // The finished metafile (EOF record appended, headers filled in).
    std::vector<uint8_t> finish();
    // Writes finish() to a file; throws std::runtime_error naming the file.
    void save(const std::string& path);

private:
    void record(uint16_t function, std::span<const uint16_t> params);
    int allocateSlot();

    int width_, height_, unitsPerInch_;
    std::vector<uint16_t> body_;   // records after the headers, in 16-bit words
    std::vector<bool> slots_;      // object table: true = in use
    uint32_t maxRecordWords_ = 3;  // the EOF record
    bool finished_ = false;
};

}  // namespace frtgn::wmf
