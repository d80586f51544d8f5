// frtgn_compare_engines: random companies run on SQLite and PostgreSQL and
// compared (see tests/engine_comparison.h), for as many seeds as asked.
// bench/compare_engines.sh runs it on thousands of companies against a
// throwaway server; alone it takes:
//
//   frtgn_compare_engines --first N --count N [--pg URI] [--no-ties] [--no-null-dates]
//                         [--max-employees N] [--verbose] [--save DIR]
//
// Without --pg only the SQLite runs are made and checked for faults.
// --no-ties and --no-null-dates leave out rows that tie in the orders the
// procedure reads and rows without a date in a sorted column. --save
// keeps each company with its runs in DIR/company-SEED.sqlite, for a closer
// look with frtgn or sqlite3. One
// line per company that differs or shows a fault ("seed N: ..."), then one
// line of counts:
//   companies C, runs R, novelties V, equal E, different D, faulty F, seconds S
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "../engine_comparison.h"

using namespace frtgn::test;

namespace {

int Usage(const char* message) {
    std::cerr
        << "frtgn_compare_engines: " << message
        << "\nusage: frtgn_compare_engines --first N --count N [--pg URI] [--no-ties] [--no-null-dates] [--max-employees N] "
           "[--verbose] [--save DIR]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t first = 1, count = 100;
    std::string uri;
    RandomCompanyOptions options;
    bool verbose = false;
    std::string saveDir;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        try {
            if (a == "--first")
                first = std::stoull(value());
            else if (a == "--count")
                count = std::stoull(value());
            else if (a == "--pg")
                uri = value();
            else if (a == "--no-ties")
                options.ties = false;
            else if (a == "--no-null-dates")
                options.nullDates = false;
            else if (a == "--max-employees")
                options.maxEmployees = std::stoi(value());
            else if (a == "--verbose")
                verbose = true;
            else if (a == "--save")
                saveDir = value();
            else
                return Usage(("unknown option " + a).c_str());
        } catch (const std::exception&) {
            return Usage(("option " + a + " needs a number").c_str());
        }
    }
    const auto start = std::chrono::steady_clock::now();
    uint64_t runs = 0, novelties = 0, equal = 0, different = 0, faulty = 0;
    for (uint64_t seed = first; seed < first + count; ++seed) {
        const RandomCompany company = MakeRandomCompany(seed, options);
        ComparisonOutcome out;
        try {
            const std::string file =
                saveDir.empty() ? ":memory:" : saveDir + "/company-" + std::to_string(seed) + ".sqlite";
            if (!saveDir.empty()) std::filesystem::remove(file);
            out = CompareCompanyOnNewDatabases(company, uri, file);
        } catch (const std::exception& e) {
            out.faults.push_back(std::string("the comparison failed: ") + e.what());
        }
        runs += static_cast<uint64_t>(out.runs);
        novelties += static_cast<uint64_t>(std::max<int64_t>(out.novelties, 0));
        if (out.differences.empty())
            ++equal;
        else
            ++different;
        if (!out.faults.empty()) ++faulty;
        if (verbose) std::cout << company.Describe() << ", " << out.novelties << " novelties\n";
        for (const auto& d : out.differences) std::cout << "seed " << seed << ": differ: " << d << "\n";
        for (const auto& f : out.faults) std::cout << "seed " << seed << ": fault: " << f << "\n";
        std::cout << std::flush;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "companies " << count << ", runs " << runs << ", novelties " << novelties << ", equal " << equal
              << ", different " << different << ", faulty " << faulty << ", seconds " << static_cast<int>(seconds)
              << "\n";
    return different == 0 && faulty == 0 ? 0 : 1;
}
