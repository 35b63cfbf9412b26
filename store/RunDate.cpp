/*
 * Parses a date and time in one pass and prints them again in one fixed layout. NormalisedRunDate
 * puts a single Reader over the text; ReadDay consumes the day from it, and the time, the AM or PM
 * mark and the offset are then taken from where it stopped, so the order of the calls is the
 * grammar. A failure at any step returns the input unchanged, never a half-converted date.
 */
#include "store/RunDate.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <optional>

namespace casewright::store {

namespace {

// Reads the text left to right: numbers, the separators between them, blanks.
class Reader {
public:
    // The text is held by reference, so it must outlive the Reader.
    explicit Reader(const std::string& text) : text_(text) {}

    // A number of `min`..`max` digits.
    std::optional<int> Number(std::size_t min, std::size_t max, std::size_t* digits = nullptr) {
        std::size_t n = 0;
        int value = 0;
        while (at_ + n < text_.size() && n < max && std::isdigit(static_cast<unsigned char>(text_[at_ + n]))) {
            value = value * 10 + (text_[at_ + n] - '0');
            ++n;
        }
        if (n < min) return std::nullopt;
        // A run of digits longer than `max` is refused, not split: with a max of 2, "123" gives
        // none. The position and `digits` change only after both checks pass.
        if (at_ + n < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_ + n]))) return std::nullopt;
        at_ += n;
        if (digits) *digits = n;
        return value;
    }
    bool Take(char c) {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    void SkipBlanks() {
        while (at_ < text_.size() && text_[at_] == ' ') ++at_;
    }
    // The text is upper-cased before the comparison, so `upper` must itself be in capitals. A
    // partial match leaves the position where it was.
    bool TakeWord(const char* upper) {
        std::size_t n = 0;
        for (; upper[n]; ++n)
            if (at_ + n >= text_.size() || std::toupper(static_cast<unsigned char>(text_[at_ + n])) != upper[n]) return false;
        at_ += n;
        return true;
    }
    bool AtEnd() const { return at_ == text_.size(); }
    std::string Rest() const { return text_.substr(at_); }

private:
    const std::string& text_;
    std::size_t at_ = 0;
};

struct Day {
    int Year = 0, Month = 0, Date = 0;
};

bool Valid(const Day& d) {
    static constexpr std::array<int, 12> days = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested before it indexes the table. February passes here up to 29; the leap
    // year test below settles the 29th: 2000 has one, 1900 does not.
    if (d.Month < 1 || d.Month > 12 || d.Date < 1 || d.Date > days[static_cast<std::size_t>(d.Month - 1)]) return false;
    const bool leap = (d.Year % 4 == 0 && d.Year % 100 != 0) || d.Year % 400 == 0;
    return d.Month != 2 || d.Date <= 28 || leap;
}

int FullYear(int year, std::size_t digits) {
    if (digits != 2) return year;
    return year < 69 ? 2000 + year : 1900 + year;
}

std::optional<Day> ReadDay(Reader& in) {
    std::size_t digits = 0;
    const std::optional<int> first = in.Number(1, 4, &digits);
    if (!first) return std::nullopt;
    Day day;
    if (digits == 4) {  // year-month-day
        // Each field is read only when the one before it was, so testing the last one covers them
        // all.
        const auto month = in.Take('-') ? in.Number(1, 2) : std::nullopt;
        const auto date = month && in.Take('-') ? in.Number(1, 2) : std::nullopt;
        if (!date) return std::nullopt;
        day = {*first, *month, *date};
    } else if (in.Take('.')) {  // day.month.year
        const auto month = in.Number(1, 2);
        std::size_t yearDigits = 0;
        const auto year = month && in.Take('.') ? in.Number(2, 4, &yearDigits) : std::nullopt;
        if (!year || yearDigits == 3) return std::nullopt;
        day = {FullYear(*year, yearDigits), *month, *first};
    } else if (in.Take('/')) {  // month/day/year, or day/month/year when it cannot be the former
        const auto second = in.Number(1, 2);
        std::size_t yearDigits = 0;
        const auto year = second && in.Take('/') ? in.Number(2, 4, &yearDigits) : std::nullopt;
        if (!year || yearDigits == 3) return std::nullopt;
        day = {FullYear(*year, yearDigits), *first, *second};
        // "31/12/26" starts with 31 and so becomes 2026-12-31, while "10/11/26" stays October 11.
        // With both numbers above 12 the swapped month is still out of range, and Valid refuses
        // it.
        if (*first > 12) day = {day.Year, *second, *first};
    } else {
        return std::nullopt;
    }
    if (!Valid(day)) return std::nullopt;
    return day;
}

}  // namespace

std::string NormalisedRunDate(const std::string& date) {
    Reader in(date);
    const std::optional<Day> day = ReadDay(in);
    if (!day) return date;
    if (!in.Take('T')) {
        in.SkipBlanks();
    }
    auto hour = in.Number(1, 2);
    const auto minute = hour && in.Take(':') ? in.Number(2, 2) : std::nullopt;
    const auto second = minute && in.Take(':') ? in.Number(2, 2) : std::nullopt;
    // `second` is set only when hour and minute are, so the one test guards all three. A second of
    // 60 is let through for leap seconds.
    if (!second || *hour > 23 || *minute > 59 || *second > 60) return date;
    in.SkipBlanks();
    const bool pm = in.TakeWord("PM");
    const bool am = !pm && in.TakeWord("AM");
    if (am || pm) {
        // The 12-hour clock has no 0 and nothing past 12. Below, 12 wraps to 0 before PM adds its
        // 12: 12 AM gives 0, 12 PM gives 12, 7 PM gives 19.
        if (*hour < 1 || *hour > 12) return date;
        *hour = *hour % 12 + (pm ? 12 : 0);
    }
    // What follows may only be a UTC offset: Z, +hh:mm or -hh:mm.
    std::string zone;
    if (in.Take('Z')) {
        zone = "Z";
    } else if (!in.AtEnd()) {
        const bool minus = in.Take('-');
        if (!minus && !in.Take('+')) return date;
        const auto hours = in.Number(2, 2);
        const auto minutes = hours && in.Take(':') ? in.Number(2, 2) : std::nullopt;
        if (!minutes || *hours > 23 || *minutes > 59) return date;
        char text[8];
        std::snprintf(text, sizeof text, "%c%02d:%02d", minus ? '-' : '+', *hours, *minutes);
        zone = text;
    }
    if (!in.AtEnd()) return date;
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", day->Year, day->Month, day->Date, *hour, *minute,
                  *second);
    return text + zone;
}

}  // namespace casewright::store
