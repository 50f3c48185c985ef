// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace sorin {

/// The text-entry state of one go-to-page dialog: the text typed so far and the page count of the
/// bar build that made it. Each build of the bar makes a new, empty one; an open dialog keeps the
/// one it was opened with, so a page count published while it is open changes neither its hint nor
/// the pages it accepts.
class SORIN_APP_EXPORT PageEntry : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each build of a NavigationBarState makes its own")
    /// The digits typed so far; anything else written here is dropped.
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged FINAL)
    Q_PROPERTY(qint64 totalPages READ totalPages CONSTANT FINAL)
    /// The field's hint, "1 ~ " and the page count.
    Q_PROPERTY(QString hint READ hint CONSTANT FINAL)
public:
    explicit PageEntry(qint64 totalPages, QObject *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    qint64 totalPages() const { return m_totalPages; }
    QString hint() const;

    /// The page the text asks for when it is one of 1 .. totalPages, else none.
    std::optional<qint64> acceptedPage() const;

    /// Submits the text (the Go button and Enter): an accepted page n emits goToPage(n) and then
    /// closeRequested(); empty text, 0, a number above the page count or beyond the 64-bit range
    /// emit invalidPage() and keep the text.
    Q_INVOKABLE void submit();

Q_SIGNALS:
    void textChanged();
    /// `page` is the accepted page number in decimal, without leading zeros: a string carries all
    /// 64 bits through QML, where numbers are doubles.
    void goToPage(const QString &page);
    void closeRequested();
    void invalidPage();

private:
    QString m_text;
    const qint64 m_totalPages;
};

} // namespace sorin
