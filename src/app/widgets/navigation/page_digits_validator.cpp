// SPDX-License-Identifier: AGPL-3.0-or-later
#include "widgets/navigation/page_digits_validator.h"

#include "widgets/navigation/navigation_rules.h"

namespace sorin {

QValidator::State PageDigitsValidator::validate(QString &input, int &pos) const
{
    const QString digits = filterPageDigits(input);
    if (digits.size() != input.size()) {
        // The cursor stays behind the digits that were in front of it.
        pos = int(filterPageDigits(input.left(pos)).size());
        input = digits;
    }
    return Acceptable;
}

} // namespace sorin
