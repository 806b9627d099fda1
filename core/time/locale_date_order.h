#pragma once

// The order in which the user's locale writes day, month and year, for display code that lays out
// date fields. Safe on any thread as long as nobody changes the locale meanwhile.

constexpr int kDateOrderMonthDayYear = 0;
constexpr int kDateOrderDayMonthYear = 1;
constexpr int kDateOrderYearMonthDay = 2;

// The order of the current locale's date format (LC_TIME).
int GetLocaleDateOrder();

// The order of a strftime date format such as "%d.%m.%Y": month-day-year when it holds "%D" or the
// month stands before the day, day-month-year when the day stands first, year-month-day when the
// year stands before both. An element that is missing counts as standing before all others.
int GetDateOrderOfFormat(const char* dateFormat);
