// The page layout engine behind the printed reports. A report is a list of
// pages; a page holds text items and straight lines placed in thousandths of
// an inch on user-defined paper. The engine keeps the pages in memory, turns
// each closed page into a page picture (a Windows Metafile in a temporary
// folder of its own, listed in page order: the preview list), renders the
// whole document to PDF with cairo, and renders a page as text lines for a
// terminal preview.
//
// The default face "Draft 12cpi" is a typewriter face of twelve characters to
// the inch; it is drawn with a monospace face scaled to that pitch, so a
// layout made in character cells keeps its columns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace frtgn {

// Geometry of the report paper, in thousandths of an inch.
struct PaperGeometry {
    static constexpr int kPaperWidth = 14000;
    static constexpr int kPaperHeight = 11000;
    static constexpr int kAreaX = 365;
    static constexpr int kAreaY = 1927;
    static constexpr int kAreaWidth = 13313;
    static constexpr int kAreaHeight = 8323;
    static constexpr int kDetailHeight = 198;
};

// The width of one character cell of the draft face, in thousandths of an inch.
constexpr double kDraftPitch = 1000.0 / 12.0;
// Thousandths of an inch covered by `cells` character cells of the draft face.
constexpr int Cells(double cells) { return static_cast<int>(cells * kDraftPitch + 0.5); }

// A font as the report's controls carry it. An empty face or the face
// "Draft 12cpi" is the draft face; points 0 is the face's own size (10 for a
// named face). Color is a Windows COLORREF (0x00BBGGRR). Style: the weight in
// its low twelve bits (0 = normal, 700 = bold), 0x1000 italic, 0x2000
// underline, 0x4000 strikeout.
struct FontSpec {
    std::string face;
    double points = 0;
    int color = 0;
    int style = 0;
    // A fraction of the face's size, below 1 where a text is set smaller
    // to fit its box.
    double scale = 1;

    bool isDraft() const;
    int weight() const;
    bool italic() const { return (style & 0x1000) != 0; }
    bool underline() const { return (style & 0x2000) != 0; }
    bool strikeout() const { return (style & 0x4000) != 0; }
};

// The monospace face that stands for the draft face.
inline constexpr std::string_view kDraftFaceName = "Draft 12cpi";
inline constexpr std::string_view kDraftSubstitute = "DejaVu Sans Mono";  // in the PDF
inline constexpr std::string_view kDraftWmfFace = "Courier New";          // in the page pictures

enum class Align { Left, Right, Center };

// A text in a box; the box's top is the top of the text line. A right or
// centred text is placed against the box; a left text starts at x.
struct TextItem {
    int x = 0, y = 0, width = 0, height = 0;
    std::string text;  // UTF-8
    Align align = Align::Left;
    FontSpec font;
};

struct LineItem {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int thickness = 10;
};

struct Page {
    std::vector<TextItem> texts;
    std::vector<LineItem> lines;
    bool empty() const { return texts.empty() && lines.empty(); }
};

class ReportEngine {
public:
    // A landscape page is wider than tall with the layout upright (the
    // report's 14 by 11 inch paper already is).
    explicit ReportEngine(bool landscape = false);
    ~ReportEngine();  // removes the page pictures and their folder
    ReportEngine(const ReportEngine&) = delete;
    ReportEngine& operator=(const ReportEngine&) = delete;

    bool landscape() const { return landscape_; }

    // Starts a new page (closing the one in hand first).
    Page& newPage();
    // The page in hand; throws std::logic_error when none was started.
    Page& page();
    bool hasOpenPage() const { return open_; }
    // Closes the page in hand: its picture joins the preview list.
    void endPage();

    // The pages kept (all of them, unless the document is streamed: then the
    // one in hand at most).
    const std::vector<Page>& pages() const { return pages_; }
    // The pages closed so far.
    size_t pageCount() const { return closed_; }

    // Streams the document: each page is drawn into a PDF beside the page
    // pictures, and its text kept in a file there, as the page is closed,
    // and then dropped, so a report of any length holds one page in memory.
    // Called before the first page. finishPdf() closes the last page and
    // completes the file (streamedPdf(), removed with the engine); writePdf
    // copies it, pageTexts reads the texts back.
    void streamPdf();
    void finishPdf();
    const std::string& streamedPdf() const;
    // Page picture files, in page order.
    const std::vector<std::string>& previewList() const { return previewList_; }

    // The whole document as one PDF; throws std::runtime_error naming the
    // file when it cannot be written.
    void writePdf(const std::string& path) const;
    // Each page as text lines, one character cell per draft-face cell.
    std::vector<std::string> pageTexts() const;

    // Stand-alone renderings of one page.
    static void WritePageWmf(const Page& page, const std::string& path);
    static std::string PageText(const Page& page);

private:
    std::string pictureFolder();
    struct Stream;

    bool landscape_;
    bool open_ = false;
    size_t closed_ = 0;
    std::unique_ptr<Stream> stream_;
    std::vector<Page> pages_;
    std::vector<std::string> previewList_;
    std::string folder_;  // created with the first picture
};

// The number of characters (UTF-8 code points) of a text.
size_t TextLength(std::string_view utf8);
// A text cut to at most `cells` characters and clipped of trailing blanks,
// as a text picture "sN" shows it.
std::string FitText(std::string_view utf8, size_t cells);

}  // namespace frtgn
