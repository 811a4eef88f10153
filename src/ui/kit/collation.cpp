/*
 * Builds a collator for the given locale, with US English in place of C, then makes it ignore
 * case.
 */
#include "ui/kit/collation.h"

namespace sorvinex {

QCollator caseInsensitiveCollator(const QLocale& locale) {
    QCollator collator(locale.language() == QLocale::C
                           ? QLocale(QLocale::English, QLocale::UnitedStates)
                           : locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

}  // namespace sorvinex
