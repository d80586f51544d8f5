// A run's files to download: its novelties as CSV (made from the
// database as it is sent), the text file its run wrote, and its report.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "backend/backend.h"
#include "app/run_types.h"
#include "app/run_status.h"
#include "app/registered_report.h"
#include "app/run_review.h"
#include "web/review.h"
#include "web/routes.h"
#include "web/service_state.h"

namespace frtgn::web {

using nlohmann::json;

namespace {

void Download(httplib::Response& res, const std::string& body, const char* type, const std::string& name) {
    res.set_header("Content-Disposition", "attachment; filename=\"" + name + "\"");
    res.set_content(body, type);
}

}  // namespace

void route::NoveltiesCsv(Exchange& x) {
    auto run = RunOf(x.s, x.req, x.res);
    if (!run) return;
    const int64_t id = (*run)["id"];
    // the rows go out as they are read, on a connection of the download's own
    struct Stream {
        DbPool::Lease db;
        NoveltyCsvStream csv;
        Stream(DbPool::Lease lease, int64_t run, const NoveltyFilter& filter, CsvStyle style)
            : db(std::move(lease)), csv(*db, run, filter, style) {}
    };
    NoveltyQuery filter;  // the review's filters: the view it shows
    SetNoveltyFilter(x.req, filter);
    // the layout of frtgn novelties --format csv; with spreadsheet=1 as its
    // --spreadsheet writes it, in the language of the request
    const std::string spreadsheet = x.req.get_param_value("spreadsheet");
    if (!spreadsheet.empty() && spreadsheet != "1")
        return SendError(x.res, 400, _("spreadsheet must be 1 or absent."));
    const CsvStyle style = spreadsheet == "1" ? SpreadsheetCsv() : CsvStyle{};
    auto stream = std::make_shared<Stream>(x.s.db.Borrow(), id, filter, style);
    x.res.set_header("Content-Disposition", "attachment; filename=\"novedades-" + std::to_string(id) + ".csv\"");
    x.res.set_chunked_content_provider("text/csv; charset=utf-8", [stream](size_t, httplib::DataSink& sink) {
        std::string chunk;
        const bool more = stream->csv.Next(chunk, 2000);
        if (!chunk.empty() && !sink.write(chunk.data(), chunk.size())) return false;
        if (!more) sink.done();
        return true;
    });
}

// The text file the run wrote for its user; its name is made here from the
// register, never taken from the request.
void route::TextFile(Exchange& x) {
    auto run = RunOf(x.s, x.req, x.res);
    if (!run) return;
    const int64_t id = (*run)["id"];
    const std::string user = (*run)["user"];
    std::filesystem::path file = x.s.runs.RunFolder(id) / ("FRTGN" + user + ".txt");
    if (!ValidUserName(user) || !std::filesystem::is_regular_file(file))
        return SendError(x.res, 404, _("This run left no text file on this server."));
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    Download(x.res, text.str(), "text/plain; charset=utf-8", "FRTGN" + user + "-" + std::to_string(id) + ".txt");
}

// The report, laid out from the run's register rows into a file of the
// server's own choosing.
void route::ReportPdf(Exchange& x) {
    auto run = RunOf(x.s, x.req, x.res);
    if (!run) return;
    const int64_t id = (*run)["id"];
    const std::filesystem::path folder = x.s.runs.RunFolder(id), file = folder / "report.pdf";
    {
        // a large run's report takes a while and much memory: one at a time,
        // and kept for the next download once the run has ended
        std::lock_guard lock(x.s.reportMutex);
        if ((*run)["status"] == StatusText(RunStatus::Running) || !std::filesystem::is_regular_file(file)) {
            std::filesystem::create_directories(folder);
            const std::filesystem::path part = folder / "report.pdf.part";
            {
                auto db = x.s.db.Borrow();
                WriteRegisteredReport(*db, id, part.string());
            }
            std::filesystem::rename(part, file);
        }
    }
    auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
    const auto size = std::filesystem::file_size(file);
    x.res.set_header("Content-Disposition", "attachment; filename=\"novedades-" + std::to_string(id) + ".pdf\"");
    x.res.set_content_provider(size, "application/pdf", [in](size_t offset, size_t length, httplib::DataSink& sink) {
        std::vector<char> buffer(std::min<size_t>(length, 1 << 16));
        in->seekg(static_cast<std::streamoff>(offset));
        in->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        return in->gcount() > 0 && sink.write(buffer.data(), static_cast<size_t>(in->gcount()));
    });
}

}  // namespace frtgn::web
