// Dates as the payroll system keeps them: day numbers (1 is 29 December
// 1800, as the procedure counts), their calendar dates and the forms they
// are written in (yyyymmdd, dd.mm.yyyy, dd/mm/yyyy, yyyy-mm-dd), and times of
// day; declared in platform/values.h beside the texts and numbers.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/values.h"

namespace frtgn {

namespace {
// Days from 1970-01-01 of a civil date (proleptic Gregorian), and back:
// days_from_civil and civil_from_days of Howard Hinnant, "chrono-Compatible
// Low-Level Date Algorithms" (https://howardhinnant.github.io/date_algorithms.html,
// in the public domain), the arithmetic std::chrono's sys_days does. Kept
// here for what std::chrono leaves unspecified: a day beyond its month's
// last (31 February is 3 March) and months beyond 12, both of which the
// callers pass and which the algorithm carries into the next month or year.
// Tests hold it to std::chrono on every day from 1900 to 2100.
constexpr int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}
constexpr int64_t kEpoch = DaysFromCivil(1800, 12, 28);  // day number 0
}  // namespace

int32_t DayNumber(int year, int month, int day) {
    return static_cast<int32_t>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpoch);
}

void YearMonthDay(int32_t dayNumber, int& year, int& month, int& day) {
    CivilFromDays(dayNumber + kEpoch, year, month, day);
}

int LastDayOfMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int m = ((month - 1) % 12 + 12) % 12;  // any month number names a month
    if (m == 1) return (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 29 : 28;
    return days[m];
}

bool IsValidYmd(int64_t ymd) {
    const int64_t y = ymd / 10000, m = ymd / 100 % 100, d = ymd % 100;
    if (y < 1801 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    return d <= LastDayOfMonth(static_cast<int>(y), static_cast<int>(m));
}

int32_t DateFromYmd(int64_t ymd) {
    if (ymd <= 0) return 0;
    // beyond eight digits no yyyymmdd names a day; kept within the calendar
    // arithmetic's range instead of overflowing it
    if (ymd > 99991231) ymd = 99991231;
    return DayNumber(static_cast<int>(ymd / 10000), static_cast<int>(ymd / 100 % 100), static_cast<int>(ymd % 100));
}

bool StoredYmd(int64_t ymd, int32_t& dayNumber) {
    dayNumber = 0;
    if (ymd == 0) return true;
    if (!IsValidYmd(ymd)) return false;
    dayNumber = DateFromYmd(ymd);
    return true;
}

bool StoredDateText(std::string_view text, int32_t& dayNumber) {
    dayNumber = 0;
    const std::string t = Clip(text);
    size_t start = t.find_first_not_of(' ');
    if (start == std::string::npos) return true;
    std::string_view v = std::string_view(t).substr(start);
    auto digits = [](std::string_view d) {
        return !d.empty() && std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    auto number = [](std::string_view d) {
        int64_t n = 0;
        for (char c : d) n = n * 10 + (c - '0');
        return n;
    };
    // ISO: yyyy-mm-dd, then nothing or a time ("T10:00", " 10:00:00")
    if (v.size() >= 10 && v[4] == '-' && v[7] == '-' && digits(v.substr(0, 4)) && digits(v.substr(5, 2)) &&
        digits(v.substr(8, 2)) && (v.size() == 10 || v[10] == 'T' || v[10] == ' '))
        return StoredYmd(number(v.substr(0, 4)) * 10000 + number(v.substr(5, 2)) * 100 + number(v.substr(8, 2)),
                         dayNumber) &&
               dayNumber != 0;
    if (v == "0") return true;
    if (v.size() == 8 && digits(v)) return StoredYmd(number(v), dayNumber);
    return false;
}

int64_t YmdFromDate(int32_t dayNumber) {
    if (dayNumber <= 0) return 0;
    int y, m, d;
    YearMonthDay(dayNumber, y, m, d);
    return int64_t{y} * 10000 + m * 100 + d;
}

std::string DateYmd(int32_t dayNumber) {
    // A day number that holds no date (0) is still written as a date, the
    // first day of the calendar, so a statement built with it stays valid on
    // every database and the day compares earlier than any real date.
    int y, m, d;
    YearMonthDay(dayNumber, y, m, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
    return buf;
}

namespace {
std::string DateWith(int32_t dayNumber, char sep) {
    if (dayNumber <= 0) return "";
    int y, m, d;
    YearMonthDay(dayNumber, y, m, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d%c%02d%c%04d", d, sep, m, sep, y);
    return buf;
}
}  // namespace

std::string DateDots(int32_t dayNumber) { return DateWith(dayNumber, '.'); }
std::string DateSlashes(int32_t dayNumber) { return DateWith(dayNumber, '/'); }

std::string DateIso(int32_t dayNumber) {
    if (dayNumber == 0) return "";
    int y = 0, m = 0, d = 0;
    YearMonthDay(dayNumber, y, m, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return buf;
}

std::string TimeHhMm(int64_t hundredths) {
    if (hundredths < 0) hundredths = 0;
    int64_t minutes = hundredths / 6000;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", static_cast<long long>(minutes / 60 % 24),
                  static_cast<long long>(minutes % 60));
    return buf;
}

}  // namespace frtgn
