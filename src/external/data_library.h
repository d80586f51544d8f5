// The data library: the tables of the payroll database seen as record
// buffers. A table takes a statement text and is read row by row into its
// buffer, is read by key, takes added rows, and counts its rows; every
// operation leaves the library's error state, which the procedure tests the
// way it tests any file operation. The library also holds the globals the
// host and the procedure share (GLO and SYF). One instance serves one run:
// two runs on two threads each have their own.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "backend/backend.h"
#include "external/records.h"
#include "validation/data_rules.h"

namespace frtgn {

class DataLibrary;

// Error codes of the error state.
inline constexpr int kNoError = 0;
inline constexpr int kRecordNotAvailable = 33;  // a read past the last row, or with no statement
inline constexpr int kRecordNotFound = 35;
inline constexpr int kStatementRefused = 90;
// The size of a statement buffer.
inline constexpr size_t kStatementSize = 10039;

// Operations shared by every table, whatever its record.
class TableBase {
public:
    TableBase(DataLibrary& lib, const char* name) : lib_(lib), name_(name) {}
    virtual ~TableBase() = default;
    const char* name() const { return name_; }
    int64_t Records();  // the number of rows of the table

protected:
    DataLibrary& lib_;
    const char* name_;
};

template <class R>
class Table : public TableBase {
public:
    R rec;                    // the record buffer
    std::vector<bool> nulls;  // null flag per field, set by the last read

    explicit Table(DataLibrary& lib) : TableBase(lib, R::TABLE) { Clear(); }

    // Blanks and zeros; texts padded to their width.
    void Clear();
    // Hands a statement to the table. False when the database refused it;
    // the error state says why.
    bool SetStatement(std::string_view sql);
    // Fills the record with the statement's next row; false at the end.
    // Throws DatabaseError when the database fails to give the next row.
    bool Next();
    // Reads the row whose key columns equal those of the record; false
    // (error state "Record Not Found") when there is none.
    bool GetByKey();
    // Adds the record as a row; false when the database refused it.
    bool Add();
    bool IsNull(std::string_view field) const;
    void SetNotNull(std::string_view field);
    // Ends the statement in hand, if any.
    void Close() { cursor_.reset(); }

private:
    const std::vector<std::string>& ColumnNames();  // the fields' names, in order
    std::unique_ptr<Cursor> cursor_;
    std::vector<int> map_;                 // statement column -> field index, -1 when unknown
    std::vector<std::string> mapColumns_;  // the columns map_ was made for
    std::vector<int> keyMap_;              // the same for key reads
    std::vector<std::string> keyColumns_;
    std::vector<Cell> row_;
    std::vector<Cell> addValues_;
    std::vector<std::string> columnNames_;
};

struct TabC {
    std::string Concepto = "    ";  // the concept of the global concept buffer
};

// Globals of the data library (GLO:...) and of the system (SYF:...).
struct Globals {
    std::string EMPRESA, USUARIO, TIPO_NOM, CLASE_NOM, ANO, MES, PRD;
    std::string DRIVERPEGAR = "||";
    TabC TAB_C;
    int GLOBALREQUEST = 0, GLOBALRESPONSE = 0;
    int32_t FECHA = 0;       // day number
    int32_t HORA = 0;        // hundredths of a second
    int32_t W_F_CAMBIO = 0;  // change date of the employee in hand
    double TREG = 0;         // percentage shown by the host
    std::string FILTRADO;    // shared statement buffer
    int64_t NUMERO = 0;      // novelties written
    double HORAS = 0, VALORES = 0;
    std::string appPath;  // application path, with a trailing "/"
};

struct SysGlobals {
    std::string PROCESO_WEB, DESTINO, TMPFILE, CNFOPCION, GENPRINT, PROCESO, SAVPRINTER;
    int NCOPIAS = 1;
    bool SLCFONT = false;
    std::string TYPEFACE;
    int FONTSIZE = 0, FONTCOLOR = 0, FONTSTYLE = 0;
    bool LANDSCAPE = false;
};

class DataLibrary {
public:
    explicit DataLibrary(Backend& backend);

    Backend& backend() { return backend_; }

    // ---- error state of the last operation ----
    int ErrorCode() const { return errorCode_; }
    const std::string& Error() const { return errorText_; }
    const std::string& FileError() const { return fileErrorText_; }
    void SetError(int code, std::string text, std::string fileText);
    void ClearError() { SetError(kNoError, "", ""); }

    // ---- trace log ----
    // Appends one line to RRU (cut to 1500 characters). A failing add is
    // ignored. `traceTap`, when set, sees every line as well.
    void AddTrace(std::string_view text);
    // Tells the backend, when it reads ahead, the employees `employeeStatement`
    // (a "SELECT * FROM EMP ..." of the run's employees) gives, in its order,
    // those `wanted` takes; the statement itself runs as ever afterwards. A
    // statement of another form, or one the database refuses, tells nothing.
    void AnnounceEmployees(std::string_view employeeStatement, const std::function<bool(const std::string&)>& wanted);
    int64_t runId = 0;
    std::function<void(std::string_view)> traceTap;
    // A row a record buffer cannot hold (a value that breaks the data
    // rules): named in the trace log each time it is read, counted once.
    void RefuseRow(std::string_view table, const RefusedValue& value);
    int64_t refusedRows = 0;
    // The employees' rows the run cannot read, found by the data rules in
    // the tables of one employee's rows before the first employee: a
    // statement that compares or orders by a value it cannot read would
    // pass such a row by without a word (a payment of no date, a raise of
    // 31 February sorted after every other).
    void FindUnreadableRows();
    // The employee in hand (clipped): each of its rows found unreadable is
    // named in the trace log and counted, before any of its rows is read.
    void EmployeeInHand(std::string_view employee);
    // A read of `table` for the employee in hand: when the employee has a
    // row there that the run cannot read, what is computed from now on
    // lacks it.
    void Reading(std::string_view table) {
        if (unreadTablesInHand_.count(table)) unreadRowMet_ = true;
    }
    // Whether a read for the employee in hand met a row it cannot read:
    // the employee is paid nothing more.
    bool UnreadRowMet() const { return unreadRowMet_; }
    // When set, only the lines it accepts are stored in RRU.
    std::function<bool(std::string_view)> traceFilter;

    Globals GLO;
    SysGlobals SYF;

    Table<EmpRecord> EMP{*this};
    Table<HslRecord> HSL{*this};
    Table<CptRecord> CPT{*this};
    Table<CadRecord> CAD{*this};
    Table<TnmRecord> TNM{*this};
    Table<NomRecord> NOM{*this};
    Table<CprRecord> CPR{*this};
    Table<PrtRecord> PRT{*this};
    Table<OgrRecord> OGR{*this};
    Table<HcpRecord> HCP{*this};
    Table<EmpmRecord> EMPM{*this};
    Table<EmpcRecord> EMPC{*this};
    Table<PtudRecord> PTUD{*this};
    Table<PtlqRecord> PTLQ{*this};
    Table<VacRecord> VAC{*this};
    Table<HvaRecord> HVA{*this};
    Table<EmrRecord> EMR{*this};
    Table<VldRecord> VLD{*this};
    Table<TagRecord> TAG{*this};
    Table<NvnRecord> NVN{*this};
    EmphRecord EMPH;
    VsyRecord VSY;

private:
    Backend& backend_;
    int errorCode_ = 0;
    std::string errorText_, fileErrorText_;
    std::vector<std::string> traceColumns_{"RUN_ID", "TEXTO"};
    std::set<std::string, std::less<>> refusedLines_;
    struct UnreadableRow {
        std::string table;
        std::vector<RefusedValue> problems;
    };
    std::map<std::string, std::vector<UnreadableRow>, std::less<>> unreadable_;  // by employee
    std::string employeeInHand_;
    std::set<std::string, std::less<>> unreadTablesInHand_, countedEmployees_;
    bool unreadRowMet_ = false;
};

// Fills the buffer of `table` with a row; used by Table<R> and tests.
// False, with the first bad value in `refused`, when a value breaks the data
// rules (validation/data_rules.h): the buffer then holds what could be made
// of the row, and must not be used as the row.
template <class R>
bool FillRecord(R& rec, std::vector<bool>& nulls, const std::vector<int>& map, const std::vector<Cell>& row,
                RefusedValue* refused = nullptr);
// The field of R each of `cols` fills (-1: none), made again only when the
// columns differ from `mappedColumns`, the ones `map` was made for.
template <class R>
void MapColumns(const std::vector<std::string>& cols, std::vector<std::string>& mappedColumns, std::vector<int>& map);

}  // namespace frtgn

#include "external/data_library_impl.h"
