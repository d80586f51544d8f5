// The formulas explain states are the ones the run computed: for every
// concept of every processed employee of the sample company (and of the
// company with its calculation types swapped for the ones it does not use),
// the formula of the type with the values of its record put in gives the
// record's total, the paid-value formula its paid value, and the steps after
// it (rounding, the difference, the day factor) the novelty's value.
#include <cmath>
#include <cstdio>
#include <set>

#include "fixture.h"
#include "app/demo.h"
#include "app/explain_text.h"
#include "temp_folder.h"

namespace frtgn::test {
namespace {

// Evaluates + - × / and parentheses over numbers, left to right as C++ does;
// a division by zero gives 0, as the procedure's SafeDiv does.
class Arithmetic {
public:
    explicit Arithmetic(std::string_view text) : s_(text) {}
    double value() {
        const double v = sum();
        skip();
        if (i_ != s_.size()) throw std::runtime_error("left over: " + std::string(s_.substr(i_)));
        return v;
    }

private:
    void skip() {
        while (i_ < s_.size() && s_[i_] == ' ') ++i_;
    }
    bool take(std::string_view op) {
        skip();
        if (s_.substr(i_, op.size()) != op) return false;
        i_ += op.size();
        return true;
    }
    double sum() {
        double v = product();
        for (;;) {
            if (take("+"))
                v += product();
            else if (take("-"))
                v -= product();
            else
                return v;
        }
    }
    double product() {
        double v = factor();
        for (;;) {
            if (take("×")) {
                v *= factor();
            } else if (take("/")) {
                const double d = factor();
                v = d == 0 ? 0 : v / d;
            } else {
                return v;
            }
        }
    }
    double factor() {
        if (take("(")) {
            const double v = sum();
            if (!take(")")) throw std::runtime_error("no closing parenthesis");
            return v;
        }
        if (take("-")) return -factor();
        skip();
        size_t used = 0;
        const double v = std::stod(std::string(s_.substr(i_)), &used);
        i_ += used;
        return v;
    }
    std::string_view s_;
    size_t i_ = 0;
};

std::string Exact(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.17g)", v);
    return buf;
}

double Evaluate(std::string_view formula, const ConceptExplanation& c) {
    return Arithmetic(PutValues(formula, FormulaValues(c), Exact)).value();
}

bool Near(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); }

// Every concept record of every processed employee of one run.
std::vector<ConceptExplanation> ExplainEveryone(const std::string& process, const std::string& payrollClass,
                                                const std::string& typeSwap) {
    auto t = TestDb::ForEnvironment();
    CreateDemo(*t->backend, 0, 0);
    if (!typeSwap.empty()) t->backend->execute(typeSwap);
    TempFolder folder("frtgn-explain-");
    DataLibrary db(*t->backend);
    db.PRT.Clear();
    db.PRT.rec.PROCESO = Pad(process, 4);
    EXPECT_TRUE(db.PRT.GetByKey());
    db.GLO.TIPO_NOM = "01";
    db.GLO.CLASE_NOM = payrollClass;
    db.GLO.ANO = "2024";
    db.GLO.MES = "04";
    db.GLO.PRD = "01";
    db.GLO.USUARIO = "tester";
    db.GLO.appPath = folder.path().string() + "/";
    db.SYF.PROCESO_WEB = std::string(kWebHostProcess);
    std::vector<ConceptExplanation> records;
    RunHost host;
    host.conceptExplained = [&](const ConceptExplanation& c) { records.push_back(c); };
    FrtgnRun run(db, host);
    // every employee explained in turn: the run asks whom as each begins
    run.host.traceOwner = [&run](std::string_view employee) { run.host.explainEmployee = std::string(employee); };
    run.FRTGN();
    EXPECT_EQ(db.GLO.GLOBALRESPONSE, 1);
    return records;
}

TEST(ExplainFormulas, StateWhatTheRunComputed) {
    const std::string swap =
        "UPDATE VCP SET VALOR = CASE VALOR WHEN 'CW' THEN 'PP' WHEN 'PV' THEN 'BV' WHEN 'V' THEN 'VH' "
        "WHEN 'DS' THEN 'H' WHEN 'DD' THEN 'ZZ' WHEN 'HE' THEN 'FLEX' WHEN 'DF' THEN 'bv' ELSE VALOR END "
        "WHERE UPPER(CLAVE) = 'FRT:TPRTR'";
    std::set<TipoRtr> valued;
    size_t records = 0, written = 0;
    for (const std::string& variant : {std::string(), swap}) {
        for (auto [process, payrollClass] : {std::pair{"RET1", "01"}, {"RET4", "02"}}) {
            for (const ConceptExplanation& c : ExplainEveryone(process, payrollClass, variant)) {
                ++records;
                if (!c.valued) continue;
                SCOPED_TRACE(c.employee + " " + c.conceptCode + " " + c.tpRtr);
                valued.insert(c.tipo);
                EXPECT_TRUE(Near(Evaluate(FormulaDeTipo(c.tipo), c), c.total))
                    << FormulaDeTipo(c.tipo) << " gives " << Evaluate(FormulaDeTipo(c.tipo), c) << ", the run "
                    << c.total;
                if (!FormulaDelPagado(c.tipo).empty()) {
                    EXPECT_TRUE(Near(Evaluate(FormulaDelPagado(c.tipo), c), c.vlrPgdCpt)) << FormulaDelPagado(c.tipo);
                }
                if (!c.finished) continue;
                EXPECT_EQ(c.vlrTtlCpt, RoundDecimal(c.total, 0));
                EXPECT_EQ(c.difference, c.vlrTtlCpt - c.vlrPgdCpt);
                if (c.outcome != ConceptOutcome::Written) continue;
                EXPECT_EQ(c.vlrRetCpt, RoundDecimal(c.difference * c.factDias, 0));
                ASSERT_FALSE(c.novelties.empty());
                EXPECT_EQ(c.novelties[0].valor, c.vlrRetCpt);
                EXPECT_EQ(c.novelties[0].horas, c.hrsRetCpt);
                ++written;
            }
        }
    }
    EXPECT_GT(records, 1000u);
    EXPECT_GT(written, 500u);
    // every type of the table, so a type added there must be valued here too
    const std::vector<TipoRtr> table = TodosLosTipos();
    for (TipoRtr t : table) EXPECT_TRUE(valued.count(t)) << "type " << CodigoDeTipo(t) << " was never valued";
    EXPECT_EQ(valued.size(), table.size());
}

}  // namespace
}  // namespace frtgn::test
