// Pages of placed texts and lines, rendered three ways: PDF through cairo
// (the printable document), one Windows Metafile per page (the preview list
// and the page export) and plain text (the terminal preview).
#include "platform/report_engine.h"

#include <cairo.h>
#include <stdlib.h>
#include <cairo-pdf.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>

#include "platform/language.h"
#include "platform/output_files.h"
#include "platform/values.h"
#include "platform/wmf_writer.h"

namespace frtgn {

namespace {

// Layout positions are in thousandths of an inch, PDF sizes in points of 1/72 inch: 8500 thou
// become 612 points.
constexpr double kPointsPerThou = 72.0 / 1000.0;
constexpr double kThouPerPoint = 1000.0 / 72.0;
constexpr double kNamedFaceDefaultPoints = 10;

struct CairoSurfaceCloser {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoCloser {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, CairoSurfaceCloser>;
using ContextPtr = std::unique_ptr<cairo_t, CairoCloser>;

std::string FaceOf(const FontSpec& f) { return f.isDraft() ? std::string(kDraftSubstitute) : Clip(f.face); }

// Cairo's simple font selection knows only normal and bold, so weights from 600 up become bold and
// lighter ones normal.
void SelectFace(cairo_t* cr, const FontSpec& f) {
    cairo_select_font_face(cr, FaceOf(f).c_str(), f.italic() ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           f.weight() >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
}

// The size, in points, at which the draft substitute advances exactly one
// twelfth of an inch per character; measured, because fontconfig may hand
// us another monospace face than the one asked for.
double DraftPoints(cairo_t* cr) {
    // The save and restore pair gives the caller back its own face and size after the measuring.
    cairo_save(cr);
    cairo_select_font_face(cr, std::string(kDraftSubstitute).c_str(), CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 1000);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, "0000000000", &ext);
    cairo_restore(cr);
    double perChar = ext.x_advance / 10.0;  // in user units at size 1000
    // Written as a negation so that a NaN advance takes the fallback too, not only zero or a
    // negative one.
    if (!(perChar > 0)) return 10;          // no face at all: a plain 10-point guess
    // Advance grows in proportion to size, so one measurement is enough: with 600 units per
    // character at size 1000 and a pitch of 1000/12, the size is 138.9 thou, which is 10 points.
    return 1000.0 * kDraftPitch / perChar * kPointsPerThou;
}

// Measures on a throwaway one-pixel image, for WritePageWmf, which has no cairo context of its
// own.
double DraftPoints() {
    SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
    ContextPtr cr(cairo_create(s.get()));
    return DraftPoints(cr.get());
}

// An explicit size wins, then the measured size for draft text, then the default for named faces.
// The scale applies to whichever was chosen: 12 points at scale 0.5 give 6.
double PointsOf(const FontSpec& f, double draftPoints) {
    const double points = f.points > 0 ? f.points : f.isDraft() ? draftPoints : kNamedFaceDefaultPoints;
    return points * f.scale;
}

void DrawText(cairo_t* cr, const TextItem& t, double draftPoints) {
    if (t.text.empty()) return;
    // cairo stops drawing the whole document at a text that is not UTF-8
    const std::string text = ValidUtf8(t.text);
    SelectFace(cr, t.font);
    // DrawPage has scaled the context to thou, so the size in points is turned back into layout
    // units here: 10 points become 138.9.
    double size = PointsOf(t.font, draftPoints) * kThouPerPoint;
    cairo_set_font_size(cr, size);
    // The colour keeps red in its lowest byte, as Windows colours do: 0x0000FF is pure red,
    // 0xFF0000 pure blue.
    cairo_set_source_rgb(cr, (t.font.color & 0xFF) / 255.0, ((t.font.color >> 8) & 0xFF) / 255.0,
                         ((t.font.color >> 16) & 0xFF) / 255.0);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    cairo_text_extents_t te;
    cairo_text_extents(cr, text.c_str(), &te);
    // Alignment uses the advance measured in the selected font. With x = 1000, width = 500 and an
    // advance of 200, right-aligned text starts at 1300 and centred text at 1150.
    double x = t.x;
    if (t.align == Align::Right) x = t.x + t.width - te.x_advance;
    if (t.align == Align::Center) x = t.x + (t.width - te.x_advance) / 2;
    // Items are placed by their top edge while cairo draws from the baseline, hence the added
    // ascent.
    double baseline = t.y + fe.ascent;
    cairo_move_to(cr, x, baseline);
    cairo_show_text(cr, text.c_str());
    // Cairo's text call draws no underline or strikeout, so both are stroked as lines as long as
    // the text's advance, and at least 5 thou thick.
    auto rule = [&](double y) {
        cairo_set_line_width(cr, std::max(size / 15, 5.0));
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + te.x_advance, y);
        cairo_stroke(cr);
    };
    if (t.font.underline()) rule(baseline + fe.descent / 2);
    if (t.font.strikeout()) rule(baseline - fe.ascent / 3);
}

void DrawLine(cairo_t* cr, const LineItem& l) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, std::max(l.thickness, 1));
    cairo_move_to(cr, l.x1, l.y1);
    cairo_line_to(cr, l.x2, l.y2);
    cairo_stroke(cr);
}

// Colour is left out on purpose: the metafile sets it apart from the font, so texts differing only
// in colour share one font object. Two draft fonts match whatever their face strings say.
bool SameFont(const FontSpec& a, const FontSpec& b) {
    return a.isDraft() == b.isDraft() && (a.isDraft() || Clip(a.face) == Clip(b.face)) && a.points == b.points &&
           a.style == b.style && a.scale == b.scale;
}

// Column of a position: the draft cells counted from the printable area's
// left edge, where the text preview starts.
int CellOf(double x) { return static_cast<int>(std::lround((x - PaperGeometry::kAreaX) / kDraftPitch)); }

// Writes `text` into `line` from cell `col`, widening it as needed.
void PutCells(std::u32string& line, int col, const std::u32string& text) {
    // Characters that fall left of cell 0 are dropped, gaps are filled with spaces, and a later
    // text overwrites what already stands in a cell.
    for (size_t i = 0; i < text.size(); ++i) {
        int c = col + static_cast<int>(i);
        if (c < 0) continue;
        if (line.size() <= static_cast<size_t>(c)) line.resize(static_cast<size_t>(c) + 1, U' ');
        line[static_cast<size_t>(c)] = text[i];
    }
}

// Gives one element per code point, so that an index into the result is a cell in the text
// preview. CharAt must report a length of at least one for the loop to end.
std::u32string Decode(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const Utf8Char ch = CharAt(s, i);
        out += ch.cp;
        i += ch.length;
    }
    return out;
}

// Writes each code point in the shortest UTF-8 form: U+00F1 takes the two-byte branch and becomes
// C3 B1.
std::string Encode(const std::u32string& s) {
    std::string out;
    for (char32_t cp : s) {
        if (cp < 0x80)
            out += static_cast<char>(cp);
        else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

}  // namespace

bool FontSpec::isDraft() const { return IsBlank(face) || EqualsNoCase(face, kDraftFaceName); }

// The weight sits in the low 12 bits of style; zero means unspecified and counts as the normal
// 400.
int FontSpec::weight() const {
    int w = style & 0x0FFF;
    return w == 0 ? 400 : w;
}

size_t TextLength(std::string_view utf8) { return CharCount(utf8); }

std::string FitText(std::string_view utf8, size_t cells) { return Clip(CutChars(utf8, cells)); }

// A streamed document: the PDF being written and the file of page texts.
struct ReportEngine::Stream {
    std::string path;
    // Declared before cr because members are destroyed in reverse order: the context has to go
    // before the surface it draws on.
    SurfacePtr surface;
    ContextPtr cr;
    double draftPoints = 0;
    std::string textsPath;
    std::FILE* texts = nullptr;
    bool finished = false;
    ~Stream() {
        if (texts) std::fclose(texts);
    }
};

namespace {

// A page drawn on a PDF context, its show_page included.
void DrawPage(cairo_t* cr, const Page& page, double draftPoints) {
    // Without the restore the scale would multiply from page to page, since one context draws the
    // whole document.
    cairo_save(cr);
    cairo_scale(cr, kPointsPerThou, kPointsPerThou);
    // Lines go first so that texts are painted over them.
    for (const LineItem& l : page.lines) DrawLine(cr, l);
    for (const TextItem& t : page.texts) DrawText(cr, t, draftPoints);
    cairo_restore(cr);
    cairo_show_page(cr);
}

SurfacePtr PdfSurface(const std::string& path, bool landscape) {
    // the layout is drawn upright: a landscape page lies on the paper's long
    // side, which the report's paper already is
    double w = PaperGeometry::kPaperWidth, h = PaperGeometry::kPaperHeight;
    // Swaps only when the paper is upright, so paper already wider than high keeps its measures.
    if (landscape && w < h) std::swap(w, h);
    SurfacePtr surface(cairo_pdf_surface_create(path.c_str(), w * kPointsPerThou, h * kPointsPerThou));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot create the report document " + path + ": " +
                                 cairo_status_to_string(cairo_surface_status(surface.get())));
    return surface;
}

// Cairo may hold output back until the surface is finished, so the status is checked after that,
// when a failed write can show.
void FinishSurface(cairo_surface_t* surface, const std::string& path) {
    cairo_surface_finish(surface);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write the report document " + path + ": " +
                                 cairo_status_to_string(cairo_surface_status(surface)));
}

}  // namespace

ReportEngine::ReportEngine(bool landscape) : landscape_(landscape) {}

void ReportEngine::streamPdf() {
    // Pages ended earlier would be missing from the PDF, because endPage draws each page as it
    // closes.
    if (closed_ > 0 || open_) throw std::logic_error("report: a document is streamed from its first page");
    // Built in a local and handed to stream_ last: if a step throws, the engine stays unstreamed
    // and what was opened is released.
    auto s = std::make_unique<Stream>();
    s->path = pictureFolder() + "/report.pdf";
    s->surface = PdfSurface(s->path, landscape_);
    s->cr.reset(cairo_create(s->surface.get()));
    s->draftPoints = DraftPoints(s->cr.get());
    s->textsPath = pictureFolder() + "/pages.txt";
    s->texts = std::fopen(s->textsPath.c_str(), "wb");
    if (!s->texts) throw std::runtime_error("cannot write the report's page texts " + s->textsPath);
    stream_ = std::move(s);
}

const std::string& ReportEngine::streamedPdf() const {
    // A static string, so that the returned reference stays valid when there is no stream.
    static const std::string none;
    return stream_ ? stream_->path : none;
}

void ReportEngine::finishPdf() {
    if (!stream_ || stream_->finished) return;
    // Has to come before the context is reset and finished is set: endPage still draws the last
    // page on this stream.
    if (open_) endPage();
    stream_->cr.reset();
    FinishSurface(stream_->surface.get(), stream_->path);
    stream_->surface.reset();
    // pageTexts opens the file a second time, so text still in this handle's buffer would be
    // missing there.
    std::fflush(stream_->texts);
    stream_->finished = true;
}

ReportEngine::~ReportEngine() {
    // Closes the PDF and the text file before the folder holding them is deleted.
    stream_.reset();
    if (!folder_.empty()) {
        // The error code form keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
}

// Ends the page before, if one is open. While streaming, the returned reference is valid only
// until the page ends, because endPage then clears pages_.
Page& ReportEngine::newPage() {
    if (open_) endPage();
    pages_.emplace_back();
    open_ = true;
    return pages_.back();
}

Page& ReportEngine::page() {
    if (!open_) throw std::logic_error("report: no page is open");
    return pages_.back();
}

// Created on first use and shared by the metafiles, the PDF and the page texts; the destructor
// removes it with all its contents.
std::string ReportEngine::pictureFolder() {
    if (folder_.empty()) {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) base = "/tmp";
        std::string pattern = (base / "frtgn-pages-XXXXXX").string();
        // mkdtemp replaces the X's in place, so afterwards pattern holds the real name of a new
        // folder.
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a folder for the report's pages under " + base.string() + ": " +
                                     std::strerror(errno) + " (check TMPDIR)");
        folder_ = pattern;
    }
    return folder_;
}

void ReportEngine::endPage() {
    if (!open_) return;
    open_ = false;
    char name[32];
    // The counter goes up before it is printed, so the first file is page0001.wmf. Four digits are
    // a minimum; the buffer has room for the longest 64-bit count.
    std::snprintf(name, sizeof name, "/page%04zu.wmf", ++closed_);
    std::string path = pictureFolder() + name;
    WritePageWmf(pages_.back(), path);
    previewList_.push_back(path);
    // While streaming, the page goes straight to the PDF and the text file and is then dropped, so
    // memory doesn't grow with the report. Otherwise it stays in pages_ for writePdf and
    // pageTexts.
    if (stream_ && !stream_->finished) {
        DrawPage(stream_->cr.get(), pages_.back(), stream_->draftPoints);
        const std::string text = PageText(pages_.back());
        std::fwrite(text.data(), 1, text.size(), stream_->texts);
        // The zero byte ends each page's text; pageTexts splits the file at it.
        std::fputc('\0', stream_->texts);  // no page text holds one
        pages_.clear();
    }
}

void ReportEngine::writePdf(const std::string& path) const {
    if (stream_) {
        if (!stream_->finished) throw std::logic_error("report: the streamed document is not finished");
        if (path == stream_->path) return;
        CopyToNewFile(stream_->path, path, _("the report document"));
        return;
    }
    // drawn in the report's own folder, then copied to a new file at `path`
    const std::string drawn = const_cast<ReportEngine*>(this)->pictureFolder() + "/written.pdf";
    {
        SurfacePtr surface = PdfSurface(drawn, landscape_);
        ContextPtr cr(cairo_create(surface.get()));
        double draftPoints = DraftPoints(cr.get());
        for (const Page& page : pages_) DrawPage(cr.get(), page, draftPoints);
        // The context is released before the surface is finished, as in finishPdf.
        cr.reset();
        FinishSurface(surface.get(), drawn);
    }
    CopyToNewFile(drawn, path, _("the report document"));
    std::error_code ec;
    // A failure here is ignored, as the destructor deletes the whole folder anyway.
    std::filesystem::remove(drawn, ec);
}

void ReportEngine::WritePageWmf(const Page& page, const std::string& path) {
    wmf::WmfWriter w(PaperGeometry::kPaperWidth, PaperGeometry::kPaperHeight, 1000);
    w.setBkMode(true);
    const double draftPoints = DraftPoints();

    // Fonts are created once and reused; SameFont decides what counts as the same one.
    std::vector<std::pair<FontSpec, int>> fonts;  // font -> object handle
    auto fontHandle = [&](const FontSpec& f) {
        for (auto& [spec, handle] : fonts)
            if (SameFont(spec, f)) return handle;
        wmf::LogFont lf;
        // Metafile readers know Courier New as the typewriter face everywhere.
        lf.face = f.isDraft() ? std::string(kDraftWmfFace) : Clip(f.face);
        // In a Windows font record a negative height means the character height without internal
        // leading, which is what a point size measures: 10 points give -139.
        lf.height = -static_cast<int>(std::lround(PointsOf(f, draftPoints) * kThouPerPoint));
        // Only draft text without a size of its own is held to the cell pitch; a width of zero
        // would let the reader choose. At scale 0.5 the pitch of 83.3 becomes 42.
        if (f.isDraft() && f.points == 0) {
            lf.width = static_cast<int>(std::lround(kDraftPitch * f.scale));
            lf.pitchAndFamily = 0x31;  // FIXED_PITCH | FF_MODERN
        }
        lf.weight = f.weight();
        lf.italic = f.italic();
        lf.underline = f.underline();
        lf.strikeout = f.strikeout();
        int handle = w.createFont(lf);
        fonts.emplace_back(f, handle);
        return handle;
    };

    if (!page.lines.empty()) {
        // One pen per distinct thickness, created when first met and selected again for later
        // lines.
        std::map<int, int> pens;
        for (const LineItem& l : page.lines) {
            auto it = pens.find(l.thickness);
            if (it == pens.end()) it = pens.emplace(l.thickness, w.createPen(l.thickness, 0)).first;
            w.selectObject(it->second);
            w.moveTo(l.x1, l.y1);
            w.lineTo(l.x2, l.y2);
        }
    }

    // These remember what the metafile has set, so a record is written only on a change; -1 stands
    // for nothing set yet.
    int selectedFont = -1, color = -1, align = -1;
    for (const TextItem& t : page.texts) {
        if (t.text.empty()) continue;
        int handle = fontHandle(t.font);
        if (handle != selectedFont) {
            w.selectObject(handle);
            selectedFont = handle;
        }
        if (t.font.color != color) {
            w.setTextColor(static_cast<uint32_t>(t.font.color));
            color = t.font.color;
        }
        int a = t.align == Align::Right    ? wmf::kAlignRight
                : t.align == Align::Center ? wmf::kAlignCenter
                                           : wmf::kAlignLeft;
        if (a != align) {
            w.setTextAlign(static_cast<uint16_t>(a | wmf::kAlignTop));
            align = a;
        }
        // The x given is the anchor of the alignment, and the reader does the measuring: x = 1000
        // and width = 500 give 1500 for right, 1250 for centre and 1000 for left. DrawText
        // computes the start itself instead.
        int x = t.align == Align::Right ? t.x + t.width : t.align == Align::Center ? t.x + t.width / 2 : t.x;
        // One record per text, so that a reader sees whole words; the draft
        // face keeps its pitch through the font's average width instead.
        w.textOut(x, t.y, t.text);
    }
    w.save(path);
}

std::string ReportEngine::PageText(const Page& page) {
    // Rows are the distinct tops of texts and lines, from top to bottom.
    std::map<int, std::u32string> rows;
    // Rules are laid down before texts, so a text on the same row replaces the dashes beneath it.
    for (const LineItem& l : page.lines) {
        if (l.y1 != l.y2) continue;  // only rules across the page show as text
        // Ends are sorted, so a line drawn right to left works too, and even the shortest rule
        // shows one dash. One inch, 1000 thou, spans 12 cells.
        int from = CellOf(std::min(l.x1, l.x2)), to = CellOf(std::max(l.x1, l.x2));
        std::u32string& row = rows[l.y1];
        PutCells(row, from, std::u32string(static_cast<size_t>(std::max(to - from, 1)), U'-'));
    }
    for (const TextItem& t : page.texts) {
        std::u32string text = Decode(t.text);
        // a text set smaller to fit its box: the cells show as much as fits
        if (t.font.scale < 1 && t.align == Align::Left)
            text.resize(std::min(text.size(), static_cast<size_t>(std::max(CellOf(t.x + t.width) - CellOf(t.x), 0))));
        int col = CellOf(t.x);
        int n = static_cast<int>(text.size());
        // Counted back from the right edge in cells: five characters ending at cell 40 start at
        // cell 35.
        if (t.align == Align::Right) col = CellOf(t.x + t.width) - n;
        if (t.align == Align::Center) col = CellOf(t.x + t.width / 2.0) - n / 2;
        // Rows are keyed by the exact y, so texts whose tops differ by a single thou land on
        // separate lines. An empty text still creates its row, which comes out as a blank line.
        PutCells(rows[t.y], col, text);
    }
    std::string out;
    for (auto& [y, row] : rows) {
        while (!row.empty() && row.back() == U' ') row.pop_back();
        out += Encode(row);
        out += '\n';
    }
    return out;
}

std::vector<std::string> ReportEngine::pageTexts() const {
    // Streamed pages are no longer in memory, so they are read back from the file. Before
    // finishPdf flushes it, the latest pages may be absent; a file that can't be opened gives an
    // empty list.
    if (stream_) {
        std::vector<std::string> out;
        std::FILE* f = std::fopen(stream_->textsPath.c_str(), "rb");
        if (!f) return out;
        std::string page;
        for (int ch; (ch = std::fgetc(f)) != EOF;) {
            if (ch != 0) {
                page += static_cast<char>(ch);
                continue;
            }
            // A page is added only when its closing zero byte is met, so a page without text still
            // counts, while an unterminated tail is left out.
            out.push_back(std::move(page));
            // A moved-from string has unspecified contents, so it is cleared before the next page
            // is gathered.
            page.clear();
        }
        std::fclose(f);
        return out;
    }
    std::vector<std::string> out;
    out.reserve(pages_.size());
    // Without a stream every page is still in pages_, including one that is open, and its text is
    // built anew on each call.
    for (const Page& p : pages_) out.push_back(PageText(p));
    return out;
}

}  // namespace frtgn
