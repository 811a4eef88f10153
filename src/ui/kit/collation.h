#pragma once
// The order in which the program lists names for people: the user's locale, letter case
// ignored.
#include <QCollator>
#include <QLocale>

namespace sorvinex {

// A case-insensitive collator for `locale`. Under C and POSIX (also "C.UTF-8"), where Qt's
// collator compares code points and so puts "Birne" before "apfel", the neutral order of
// the English collation stands in.
QCollator caseInsensitiveCollator(const QLocale& locale = QLocale());

}  // namespace sorvinex
