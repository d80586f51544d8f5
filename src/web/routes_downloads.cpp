// A run's files to download: its novelties as CSV (made from the
// database as it is sent), the text file its run wrote, and its report.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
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

// A plain file of a run's folder opened for reading, never through a
// symbolic link planted in its place; nothing when it is not one.
std::shared_ptr<std::FILE> OpenRunFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    std::FILE* f = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? fdopen(fd, "rb") : nullptr;
    if (!f) {
        ::close(fd);
        return nullptr;
    }
    return std::shared_ptr<std::FILE>(f, std::fclose);
}

std::string Contents(std::FILE* f) {
    std::string text;
    char buffer[1 << 16];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    return text;
}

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
    CsvStyle style = spreadsheet == "1" ? SpreadsheetCsv() : CsvStyle{};
    style.neutralise = true;  // a download is opened in a spreadsheet: its texts never run as formulas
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
    auto in = ValidUserName(user) ? OpenRunFile(file) : nullptr;
    if (!in) return SendError(x.res, 404, _("This run left no text file on this server."));
    Download(x.res, Contents(in.get()), "text/plain; charset=utf-8", "FRTGN" + user + "-" + std::to_string(id) + ".txt");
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
        // (a link planted in its place is not a plain file: the report is made
        // anew and put in place of the link, whose target stays untouched)
        if ((*run)["status"] == StatusText(RunStatus::Running) ||
            !std::filesystem::is_regular_file(std::filesystem::symlink_status(file))) {
            std::filesystem::create_directories(folder);
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace);
            const std::filesystem::path part = folder / "report.pdf.part";
            {
                auto db = x.s.db.Borrow();
                WriteRegisteredReport(*db, id, part.string(), x.s.runs.CompanyOfRun(id));
            }
            std::filesystem::rename(part, file);
        }
    }
    auto in = OpenRunFile(file);
    if (!in) return SendServerError(x.s, x.res, "the report of run " + std::to_string(id) + " is not a plain file");
    struct stat st {};
    fstat(fileno(in.get()), &st);
    x.res.set_header("Content-Disposition", "attachment; filename=\"novedades-" + std::to_string(id) + ".pdf\"");
    x.res.set_content_provider(static_cast<size_t>(st.st_size), "application/pdf",
                               [in](size_t offset, size_t length, httplib::DataSink& sink) {
                                   std::vector<char> buffer(std::min<size_t>(length, 1 << 16));
                                   if (std::fseek(in.get(), static_cast<long>(offset), SEEK_SET) != 0) return false;
                                   const size_t n = std::fread(buffer.data(), 1, buffer.size(), in.get());
                                   return n > 0 && sink.write(buffer.data(), n);
                               });
}

}  // namespace frtgn::web
