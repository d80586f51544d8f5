// The checks of a run request: its options, then the request against the
// database it names; and the opening of the database every command names,
// with one rule for a database that cannot be used as given. Nothing here
// writes.
#include "app/run_request.h"

#include <sys/statvfs.h>

#include <filesystem>

#include "app/check.h"
#include "app/row_reader.h"
#include "app/run_checks.h"
#include "app/run_globals.h"
#include "backend/backend.h"
#include "external/data_library.h"
#include "platform/fonts.h"
#include "platform/output_files.h"
#include "platform/values.h"
#include "validation/data_scan.h"

namespace frtgn {

namespace {

bool AllDigits(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

const char* kDestinations[] = {"Pantalla", "Impresora", "Disco", "Archivo", "MetaFile"};

// A database without the tables frtgn makes.
std::string NoSchema(const std::string& shown, const char* table) {
    return Say(N_("database '{db}' has no frtgn schema (table {table} is missing): run frtgn init --db {db}"),
               fmt::arg("db", shown), fmt::arg("table", table));
}

void CheckSchema(Backend& be, const std::string& target) {
    for (const char* t : {"EMP", "HSL", "CPT", "CAD", "TNM", "CPR", "PRT", "NVN", "RRU", "RUN", "RNV", "VSV", "VCP"})
        if (!be.hasTable(t))
            throw UsageError(NoSchema(shownTarget(target), t));
}

}  // namespace

void ValidatePeriod(RunRequest& r) {
    auto required = [](const std::string& value, Control c) {
        if (value.empty()) throw UsageError(Refusal{N_("{control} is required"), c});
    };
    auto atMost4 = [](const std::string& value, Control c) {
        if (CharCount(value) > 4)
            throw UsageError(Refusal{N_("{control} has at most 4 characters, got '{value}'"), c, {{"value", value}}});
    };
    required(r.process, Control::Process);
    // a longer code would be cut to the key's width and find another process
    atMost4(r.process, Control::Process);
    required(r.payrollType, Control::PayrollType);
    required(r.payrollClass, Control::PayrollClass);
    if (r.year.size() != 4 || !AllDigits(r.year))
        throw UsageError(Refusal{N_("{year} must be 4 digits, got '{value}'"), Control::Year, {{"value", r.year}}});
    if (!AllDigits(r.month) || r.month.size() > 2 || std::stoi(r.month) < 1 || std::stoi(r.month) > 12)
        throw UsageError(Refusal{N_("{month} must be 1 to 12, got '{value}'"), Control::Month, {{"value", r.month}}});
    if (r.month.size() == 1) r.month = "0" + r.month;
    if (r.period.empty() || CharCount(r.period) > 2)
        throw UsageError(
            Refusal{N_("{period} must be 1 or 2 characters, got '{value}'"), Control::Period, {{"value", r.period}}});
    if (r.period.size() == 1 && AllDigits(r.period)) r.period = "0" + r.period;
    atMost4(r.payrollType, Control::PayrollType);
    atMost4(r.payrollClass, Control::PayrollClass);
    bool known = false;
    for (const char* d : kDestinations)
        if (EqualsNoCase(d, r.destination)) {
            r.destination = d;
            known = true;
        }
    if (!known)
        throw UsageError(Refusal{N_("unknown {destination} '{value}': use Pantalla, Impresora, Disco, Archivo or MetaFile"),
                                 Control::Destination, {{"value", r.destination}}});
    if ((r.destination == "Disco" || r.destination == "Archivo" || r.destination == "MetaFile") && r.file.empty() &&
        !r.headless)
        throw UsageError(Refusal{N_("{destination} {value} needs {file}"), Control::File, {{"value", r.destination}}});
    if (!r.file.empty() && !r.headless) {
        auto parent = std::filesystem::path(r.file).parent_path();
        if (!parent.empty() && !std::filesystem::is_directory(parent))
            throw UsageError(Refusal{N_("the folder of {file} '{value}' does not exist"), Control::File, {{"value", r.file}}});
    }
    if (r.copies < 1) throw UsageError(Refusal{N_("{copies} must be at least 1"), Control::Copies});
    if (!r.font.empty()) {
        auto comma = r.font.find(',');
        const std::string size = comma == std::string::npos ? "" : r.font.substr(comma + 1);
        if (comma == 0 || !AllDigits(size))
            throw UsageError(Refusal{N_("{font} must be FACE,SIZE (for example \"DejaVu Sans Mono,9\"), got '{value}'"),
                                     Control::Font, {{"value", r.font}}});
        if (size.size() > 3 || std::stoi(size) < 1)
            throw UsageError(Refusal{N_("{font} size must be 1 to 999 points, got '{value}'"), Control::Font, {{"value", size}}});
        // the report's columns line up only in a face whose characters are all as wide
        const std::string face = r.font.substr(0, comma);
        if (const FaceState state = InstalledFace(face); state != FaceState::FixedPitch && !r.fontAny) {
            std::string faces;
            for (const auto& f : FixedPitchFaces()) faces += (faces.empty() ? "" : ", ") + f;
            throw UsageError(Refusal{
                state == FaceState::Missing
                    ? N_("{font} '{value}' is not installed: the report's columns need a face whose characters are all "
                         "as wide; the fixed-pitch faces installed are {faces} (--font-any takes the face anyway)")
                    : N_("{font} '{value}' is not fixed-pitch: the report's columns need a face whose characters are "
                         "all as wide; the fixed-pitch faces installed are {faces} (--font-any takes the face anyway)"),
                Control::Font,
                {{"value", face}, {"faces", faces.empty() ? _("none") : faces}}});
        }
    }
    if (r.replace && r.append)
        throw UsageError(Refusal{N_("{replace} and {append} exclude each other"), Control::Replace});
}

namespace {

// A value echoed in a message, cut when it is very long.
std::string Shown(const std::string& value) {
    return CharCount(value) > 60 ? CutChars(value, 60) + "... (" + std::to_string(CharCount(value)) + " characters)"
                                 : value;
}

// Where the run's files go must take them, before anything is written: the
// application path is a folder a file can be made in, the web host's text
// file name is a plain name, the file of a desktop destination is a plain
// file (or a new one) in such a folder.
void CheckOutputPaths(const RunRequest& r) {
    if (r.explain) return;  // explain writes into a folder of its own
    const std::string appPath = r.appPath.empty() ? std::filesystem::current_path().string() : r.appPath;
    if (std::string why = FolderProblem(appPath); !why.empty())
        throw UsageError(Refusal{N_("{appPath} '{value}' {why}: nothing was written"), Control::AppPath,
                                 {{"value", Shown(appPath)}, {"why", why}}});
    if (r.headless) {
        const std::string user = r.userGiven ? r.user : LoginName();
        const std::string name = "FRTGN" + Clip(user) + ".txt";
        if (user.find('/') != std::string::npos || user.find('\0') != std::string::npos)
            throw UsageError(Refusal{N_("{user} '{value}' cannot name the text file {name} (it holds a '/'): nothing was written"),
                                     Control::User, {{"value", Shown(user)}, {"name", Shown(name)}}});
        if (std::string why = OutputPathProblem((std::filesystem::path(appPath) / name).string()); !why.empty())
            throw UsageError(Refusal{N_("the text file {name} of {user} '{value}' {why}: nothing was written"),
                                     Control::User,
                                     {{"value", Shown(user)}, {"name", Shown(name)}, {"why", why}}});
        return;
    }
    if (r.file.empty()) return;
    if (r.destination == "MetaFile") {
        // page pictures named from the file: its folder must take them
        auto folder = std::filesystem::path(r.file).parent_path();
        if (std::string why = FolderProblem(folder.empty() ? "." : folder.string()); !why.empty())
            throw UsageError(Refusal{N_("the folder of {file} '{value}' {why}: nothing was written"), Control::File,
                                     {{"value", Shown(r.file)}, {"why", why}}});
    } else if (r.destination == "Archivo" || r.destination == "Disco") {
        if (std::string why = OutputPathProblem(r.file); !why.empty())
            throw UsageError(Refusal{N_("{file} '{value}' {why}: nothing was written"), Control::File,
                                     {{"value", Shown(r.file)}, {"why", why}}});
    }
}

}  // namespace

std::string TextFileOf(const RunRequest& r) {
    if (r.headless) {
        const std::string appPath = r.appPath.empty() ? std::filesystem::current_path().string() : r.appPath;
        return (std::filesystem::path(appPath) / ("FRTGN" + Clip(r.userGiven ? r.user : LoginName()) + ".txt")).string();
    }
    return r.destination == "Archivo" ? r.file : "";
}

void CheckRequest(RunRequest& r) {
    ValidatePeriod(r);
    if (r.explain && r.employees.size() != 1)
        throw UsageError(Refusal{N_("explain needs exactly one {employees}"), Control::Employee});
    if (r.waitSeconds < 0)
        throw UsageError(Refusal{N_("{wait} must be 0 or more seconds, got {value}"), Control::Wait,
                                 {{"value", std::to_string(r.waitSeconds)}}});
    CheckOutputPaths(r);
}

std::unique_ptr<Backend> OpenDatabase(const std::string& target, DatabaseUse use,
                                      std::initializer_list<const char*> tables) {
    const std::string shown = shownTarget(target);
    // init and demo make an SQLite file of a target that is not a URI: not of
    // one that was meant as a connection string (its name would keep the
    // password, and the database would not be where it was meant to be)
    if (use == DatabaseUse::Create && LooksLikeConnectionString(target))
        throw UsageError(Say(N_("--db '{db}' reads like a PostgreSQL connection string, not a file name: write it as "
                                "postgresql://user@host/database; no file was made"),
                             fmt::arg("db", shown)));
    std::unique_ptr<Backend> be;
    try {
        // a file that is there is judged as any other, even by init
        std::error_code ec;
        be = openBackend(target, use != DatabaseUse::Create || std::filesystem::exists(target, ec));
    } catch (const UnusableDatabase& e) {
        if (e.why() == "does not exist")
            throw UsageError(Say(N_("database '{db}' does not exist (create it with frtgn init --db {db} or frtgn demo --db {db})"),
                                 fmt::arg("db", shown)));
        throw UsageError(Say(N_("database '{db}' {why}"), fmt::arg("db", shown), fmt::arg("why", _(e.why().c_str()))));
    } catch (const ConnectionError& e) {
        // a server that is not running, refuses the login, cannot be reached
        throw UsageError(e.what());
    } catch (const DatabaseError& e) {
        // an SQLite file in write-ahead-log mode on a read-only file system
        // cannot even be read (its shared-memory file cannot be made)
        struct statvfs fs {};
        const bool readOnlyFs = statvfs(target.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY);
        throw UsageError(Say(readOnlyFs ? N_("database '{db}' cannot be opened: {error} (it is on a read-only file system)")
                                        : N_("database '{db}' cannot be opened: {error}"),
                             fmt::arg("db", shown), fmt::arg("error", e.what())));
    }
    if (use != DatabaseUse::Read && be->readOnly())
        throw UsageError(Say(N_("database '{db}' is read-only (its file or its file system): nothing was written"),
                             fmt::arg("db", shown)));
    try {
        // the first read opens the file's pages (and an SQLite write-ahead
        // log, which a read-only file system cannot take)
        be->hasTable("RUN");
        for (const char* t : tables)
            if (!be->hasTable(t))
                throw UsageError(NoSchema(shown, t));
    } catch (const DatabaseError& e) {
        throw UsageError(Say(be->readOnly() ? N_("database '{db}' cannot be read: {error} (it is read-only)")
                                            : N_("database '{db}' cannot be read: {error}"),
                             fmt::arg("db", shown), fmt::arg("error", e.what())));
    }
    return be;
}

std::unique_ptr<Backend> OpenRunDatabase(const RunRequest& r) {
    // a dry run and explain write their register row and trace too
    return OpenDatabase(r.db, DatabaseUse::Write);
}

std::vector<std::string> CheckRequestAgainstDatabase(DataLibrary& db, const RunRequest& r) {
    Backend& be = db.backend();
    CheckSchema(be, r.db);
    CheckTablesAndColumns(be, r.db);
    db.PRT.Clear();
    db.PRT.rec.PROCESO = Pad(r.process, 4);
    if (!db.PRT.GetByKey()) {
        // a row of the process that the data rules do not let be read is
        // named with why, not said to be missing
        Cell k[] = {Cell::text(Clip(r.process))};
        const auto unread = ValueProblemsOf(be, "PRT", "PROCESO = ?", k);
        if (!unread.empty())
            throw UsageError(Say(N_("process '{value}': its row of PRT cannot be read: {why}"),
                                 fmt::arg("value", r.process), fmt::arg("why", DescribeProblem(unread[0]))));
        // a mistyped code: the nearest of the processes there are
        std::vector<std::string> codes;
        auto c = be.query("SELECT PROCESO FROM PRT ORDER BY PROCESO");
        for (NamedRows prt(*c); prt.next();) codes.push_back(Clip(prt["PROCESO"].asText()));
        c.reset();
        if (const std::string near = NearestWord(r.process, codes); !near.empty())
            throw UsageError(Refusal{N_("process '{value}' is not in table PRT; did you mean {near}?"), Control::Process,
                                     {{"value", r.process}, {"near", near}},
                                     N_("{process}: there is no process '{value}'; did you mean {near}?")});
        throw UsageError(Refusal{N_("process '{value}' is not in table PRT"), Control::Process, {{"value", r.process}},
                                 N_("{process}: there is no process '{value}'")});
    }
    for (const auto& e : r.employees) {
        Cell p[] = {Cell::text(Clip(e))};
        std::vector<Cell> row;
        if (CharCount(e) > 20 || !be.query("SELECT 1 FROM EMP WHERE EMPLEADO = ?", p)->next(row))
            throw UsageError(Refusal{N_("employee '{value}' is not in table EMP"), Control::Employee, {{"value", e}},
                                     N_("{employees}: there is no employee '{value}'")});
    }
    // the procedure's own cancellations at its start come before the
    // host's refusals
    std::vector<std::string> notes;
    if (!CancelsAtStart(db, r, notes)) CheckPayingPeriod(db, r);
    db.NOM.Clear();
    db.NOM.rec.NOMINA = db.PRT.rec.NOMINA;
    db.NOM.GetByKey();
    return notes;
}

void CheckRerun(DataLibrary& db, const RunRequest& r) {
    if (r.replace || r.append || r.dryRun || r.explain) return;
    Cell p[] = {Cell::text(r.payrollType), Cell::text(r.payrollClass), Cell::text(r.year),
                Cell::text(r.month),       Cell::text(r.period),       Cell::text(Clip(db.PRT.rec.ORIGEN))};
    const std::optional<Cell> there = FirstValue(db.backend(),
                                                 "SELECT COUNT(*) FROM NVN WHERE TIPO_NOM = ? AND CLASE_NOM = ? "
                                                 "AND ANO = ? AND MES = ? AND PERIODO = ? AND ORIGEN = ?",
                                                 p);
    const int64_t existing = there ? there->asInteger() : 0;
    if (existing > 0)
        throw UsageError(Refusal{
            N_("NVN already holds {count} novelties of payroll {payroll} {year_month} period {period_code} origin "
               "'{origin}': use {replace} to replace them or {append} to add"),
            Control::Replace,
            {{"count", std::to_string(existing)},
             {"count_for_people", WholeForPeople(existing, CurrentLanguage())},
             {"payroll", r.payrollType + "/" + r.payrollClass},
             {"year_month", r.year + "-" + r.month},
             {"period_code", r.period},
             {"period_for_people", PeriodForPeople(r.year, r.month, r.period, CurrentLanguage())},
             {"origin", Clip(db.PRT.rec.ORIGEN)}},
            N_("the paying period {period_for_people} of payroll {payroll} already holds {count_for_people} novelties "
               "of origin '{origin}': choose {replace} or {append}")});
}

}  // namespace frtgn
