// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

#include <QValidator>
#include <QtQml/qqmlregistration.h>

namespace sorin {

/// Keeps only the digits 0 to 9 of what is typed or pasted into the go-to-page field, so every text
/// the field holds is acceptable (also the empty one, which submitting rejects).
class SORIN_APP_EXPORT PageDigitsValidator : public QValidator
{
    Q_OBJECT
    QML_ELEMENT
public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override;
};

} // namespace sorin
