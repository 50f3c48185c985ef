// SPDX-License-Identifier: AGPL-3.0-or-later
#include "l10n/app_localizations_ja.h"

using namespace Qt::StringLiterals;

namespace sorin {

QString AppLocalizationsJa::closePdf() const
{
    // Says just "close", without naming the PDF as the English and Thai texts do.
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

QString AppLocalizationsJa::pageNumber() const
{
    return u"ページ番号"_s;
}

QString AppLocalizationsJa::cancel() const
{
    // Literally "go back" rather than "cancel".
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
    // Holds only the advice to try another file; unlike the English and Thai texts, it does not
    // say that opening failed.
    return u"他のファイルを開いてみてください。"_s;
}

QString AppLocalizationsJa::tapToChoosePdf() const
{
    return u"タップして、PDFを選択してください。"_s;
}

QString AppLocalizationsJa::passwordProtected() const
{
    return u"このファイルはパスワードで保護されています。"_s;
}

QString AppLocalizationsJa::wrongPassword() const
{
    return u"パスワードが違います。もう一度入力してください。"_s;
}

QString AppLocalizationsJa::password() const
{
    return u"パスワード"_s;
}

QString AppLocalizationsJa::open() const
{
    return u"開く"_s;
}

// Has the same cases as the English version, so a new FileDialogProblem value needs a sentence in
// each language; without one, the user would see the bare detail.
QString AppLocalizationsJa::fileDialogProblem(FileDialogProblem problem, int status,
                                              const QString &detail) const
{
    switch (problem) {
    case FileDialogProblem::None:
        break;
    case FileDialogProblem::Unavailable:
        return u"この環境ではファイルダイアログを使えません。"_s;
    case FileDialogProblem::NoProgram:
        return u"ファイルダイアログのプログラムが見つかりません。zenity、kdialog、qarma のいずれかをインストールしてください。"_s;
    case FileDialogProblem::NotStarted:
        // The detail is inserted as it comes, so the end of the message may be in another
        // language.
        return u"ファイルダイアログを起動できませんでした：%1"_s.arg(detail);
    case FileDialogProblem::Failed:
        // With status 2 and no detail the message ends at the closing bracket; otherwise a
        // full-width colon and the detail follow. %1 must stay the status and %2 the detail, since
        // the arg calls fill the lowest marker first.
        return detail.isEmpty()
                       ? u"ファイルダイアログが失敗しました（終了コード %1）。"_s.arg(status)
                       : u"ファイルダイアログが失敗しました（終了コード %1）：%2"_s.arg(status).arg(
                               detail);
    case FileDialogProblem::Stopped:
        return u"ファイルダイアログが予期せず終了しました。"_s;
    case FileDialogProblem::NoFile:
        return u"ファイルダイアログからファイルが返されませんでした。"_s;
    }
    // Reached for None, where detail is passed through untranslated.
    return detail;
}

} // namespace sorin
