// SPDX-License-Identifier: AGPL-3.0-or-later
#include "l10n/app_localizations_th.h"

using namespace Qt::StringLiterals;

namespace sorin {

QString AppLocalizationsTh::closePdf() const
{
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
    return u"คุณกรอกเลขหน้าไม่ถูกต้อง"_s;
}

QString AppLocalizationsTh::errorOpeningPdf() const
{
    return u"ไม่สามารถเปิดไฟล์ที่คุณเลือกได้ กรุณาลองเปิด PDF ไฟล์อื่น"_s;
}

QString AppLocalizationsTh::tapToChoosePdf() const
{
    return u"แตะเพื่อเลือกไฟล์ PDF"_s;
}

} // namespace sorin
