// SPDX-License-Identifier: AGPL-3.0-or-later
#include "l10n/app_localizations_ja.h"

using namespace Qt::StringLiterals;

namespace sorin {

QString AppLocalizationsJa::closePdf() const
{
    return u"閉じる"_s;
}

QString AppLocalizationsJa::lastPage() const
{
    return u"最後"_s;
}

QString AppLocalizationsJa::page() const
{
    return u"ページ"_s;
}

QString AppLocalizationsJa::firstPage() const
{
    return u"最初"_s;
}

QString AppLocalizationsJa::goToPage() const
{
    return u"ページへ"_s;
}

QString AppLocalizationsJa::cancel() const
{
    return u"戻る"_s;
}

QString AppLocalizationsJa::go() const
{
    return u"飛ぶ"_s;
}

QString AppLocalizationsJa::invalidPageNumber() const
{
    return u"無効なページ番号"_s;
}

QString AppLocalizationsJa::errorOpeningPdf() const
{
    return u"他のファイルを開いてみてください。"_s;
}

QString AppLocalizationsJa::tapToChoosePdf() const
{
    return u"タップして、PDFを選択してください。"_s;
}

} // namespace sorin
