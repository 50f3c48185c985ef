// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "l10n/app_localizations.h"
#include "sorin_app_export.h"

namespace sorin {

/// The Japanese texts.
class SORIN_APP_EXPORT AppLocalizationsJa final : public AppLocalizations
{
public:
    // The base declares these texts pure virtual, so a key added there needs an override here;
    // otherwise the class stays abstract and lookupAppLocalizations cannot construct it.
    QString closePdf() const override;
    QString lastPage() const override;
    QString page() const override;
    QString firstPage() const override;
    QString goToPage() const override;
    QString pageNumber() const override;
    QString cancel() const override;
    QString go() const override;
    QString invalidPageNumber() const override;
    QString errorOpeningPdf() const override;
    QString tapToChoosePdf() const override;
    QString passwordProtected() const override;
    QString wrongPassword() const override;
    QString password() const override;
    QString open() const override;
    // The one text that depends on arguments; the others return a fixed string, so the object
    // needs no data.
    QString fileDialogProblem(FileDialogProblem problem, int status,
                              const QString &detail) const override;
};

} // namespace sorin
