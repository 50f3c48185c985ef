// SPDX-License-Identifier: AGPL-3.0-or-later
#include "l10n/app_localizations_th.h"

using namespace Qt::StringLiterals;

namespace sorin {

QString AppLocalizationsTh::closePdf() const
{
    // "PDF" stays in Latin letters here, as it does in the other Thai texts that mention it.
    return u"ปิด PDF"_s;
}

QString AppLocalizationsTh::lastPage() const
{
    return u"หน้าสุดท้าย"_s;
}

QString AppLocalizationsTh::page() const
{
    return u"หน้า"_s;
}

QString AppLocalizationsTh::firstPage() const
{
    return u"หน้าแรก"_s;
}

QString AppLocalizationsTh::goToPage() const
{
    return u"ไปที่หน้า"_s;
}

QString AppLocalizationsTh::pageNumber() const
{
    return u"เลขหน้า"_s;
}

QString AppLocalizationsTh::cancel() const
{
    return u"ยกเลิก"_s;
}

QString AppLocalizationsTh::go() const
{
    return u"ไป"_s;
}

QString AppLocalizationsTh::invalidPageNumber() const
{
    // Worded as a full sentence telling the user that the page number they entered is not correct,
    // where the English and Japanese texts are short labels.
    return u"คุณกรอกเลขหน้าไม่ถูกต้อง"_s;
}

QString AppLocalizationsTh::errorOpeningPdf() const
{
    // Gives both the failure and the advice to try another PDF, like the English text.
    return u"ไม่สามารถเปิดไฟล์ที่คุณเลือกได้ กรุณาลองเปิด PDF ไฟล์อื่น"_s;
}

QString AppLocalizationsTh::tapToChoosePdf() const
{
    return u"แตะเพื่อเลือกไฟล์ PDF"_s;
}

QString AppLocalizationsTh::passwordProtected() const
{
    return u"ไฟล์นี้ได้รับการป้องกันด้วยรหัสผ่าน"_s;
}

QString AppLocalizationsTh::wrongPassword() const
{
    return u"รหัสผ่านไม่ถูกต้อง โปรดลองอีกครั้ง"_s;
}

QString AppLocalizationsTh::password() const
{
    return u"รหัสผ่าน"_s;
}

QString AppLocalizationsTh::open() const
{
    return u"เปิด"_s;
}

// Only the wording differs from the other languages: the choice of sentence and the use of status
// and detail are the same, so a change to the cases has to be made in all three.
QString AppLocalizationsTh::fileDialogProblem(FileDialogProblem problem, int status,
                                              const QString &detail) const
{
    switch (problem) {
    case FileDialogProblem::None:
        break;
    case FileDialogProblem::Unavailable:
        return u"แพลตฟอร์มนี้ไม่มีหน้าต่างเลือกไฟล์"_s;
    case FileDialogProblem::NoProgram:
        return u"ไม่พบโปรแกรมหน้าต่างเลือกไฟล์ กรุณาติดตั้ง zenity, kdialog หรือ qarma"_s;
    case FileDialogProblem::NotStarted:
        // detail is the only value shown here; status is not used for a program that did not
        // start.
        return u"ไม่สามารถเปิดหน้าต่างเลือกไฟล์ได้: %1"_s.arg(detail);
    case FileDialogProblem::Failed:
        // Status 2 with an empty detail gives the sentence ending in "2)"; with a detail, a colon
        // and that text are added. The first arg call replaces %1 and the second %2, so the order
        // of the calls matters.
        return detail.isEmpty()
                       ? u"หน้าต่างเลือกไฟล์ทำงานล้มเหลว (รหัสสถานะ %1)"_s.arg(status)
                       : u"หน้าต่างเลือกไฟล์ทำงานล้มเหลว (รหัสสถานะ %1): %2"_s.arg(status).arg(detail);
    case FileDialogProblem::Stopped:
        return u"หน้าต่างเลือกไฟล์หยุดทำงานโดยไม่คาดคิด"_s;
    case FileDialogProblem::NoFile:
        return u"หน้าต่างเลือกไฟล์ไม่ได้ส่งชื่อไฟล์กลับมา"_s;
    }
    // For None the result is detail itself, which is empty if the caller passed nothing.
    return detail;
}

} // namespace sorin
